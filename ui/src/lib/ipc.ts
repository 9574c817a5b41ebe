// The page's one way to the program. The shell injects Qt's qwebchannel.js
// before the page's scripts run and publishes one object, `tidex`, on the
// channel:
//   invoke(id, name, argsJson)      a call, answered exactly once by
//   reply(id, ok, json)             a signal: the result's JSON, or on failure
//                                   the error text as a JSON string; a long
//                                   result's last part, after
//   replyPart(id, part)             a signal: the result's parts before its
//                                   last, in order
//   event(name, payloadJson)        a signal: a named event from the program
// Every other module of the page uses only `invoke` and `listen`, whose
// names and types come from the table of calls in commands.ts.

import type { ArgumentList, CallName, ProgramEventName, ResultOf } from './commands';
import { SLICE_LENGTH, nextTask, parseJsonInSlices } from './sliced-json';

type Signal<Args extends unknown[]> = {
  connect(handler: (...args: Args) => void): void;
};

interface TidexChannelObject {
  invoke(id: number, name: string, argsJson: string): void;
  replyPart?: Signal<[id: number, part: string]>;
  reply: Signal<[id: number, ok: boolean, json: string]>;
  event: Signal<[name: string, payloadJson: string]>;
}

interface QWebChannelConstructor {
  new (transport: unknown, onReady: (channel: { objects: Record<string, unknown> }) => void): unknown;
}

declare global {
  interface Window {
    QWebChannel?: QWebChannelConstructor;
    qt?: { webChannelTransport?: unknown };
  }
}

type EventHandler = (payload: unknown) => void;

interface PendingCall {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

const pendingCalls = new Map<number, PendingCall>();
/** The parts of long results received so far, by call. */
const replyParts = new Map<number, string[]>();
const eventHandlers = new Map<string, Set<EventHandler>>();
let nextCallId = 1;
let connection: Promise<TidexChannelObject> | null = null;

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

function onReplyPart(id: number, part: string): void {
  if (!pendingCalls.has(id)) return;
  const parts = replyParts.get(id);
  if (parts) parts.push(part);
  else replyParts.set(id, [part]);
}

function onReply(id: number, ok: boolean, last: string): void {
  const parts = replyParts.get(id);
  replyParts.delete(id);
  const call = pendingCalls.get(id);
  if (!call) return;
  pendingCalls.delete(id);
  // A long result (a large Desktop's preview) is joined and decoded in later
  // tasks, a slice in each, so that the page keeps drawing meanwhile.
  if (ok && (parts || last.length > SLICE_LENGTH)) {
    void nextTask()
      .then(() => parseJsonInSlices(parts ? parts.join('') + last : last))
      .then(call.resolve);
    return;
  }
  const json = parts ? parts.join('') + last : last;
  const value = parseJson(json);
  if (ok) {
    call.resolve(value);
  } else {
    call.reject(typeof value === 'string' ? value : json);
  }
}

function onEvent(name: string, payloadJson: string): void {
  const handlers = eventHandlers.get(name);
  if (!handlers) return;
  const payload = parseJson(payloadJson);
  for (const handler of [...handlers]) {
    handler(payload);
  }
}

function connect(): Promise<TidexChannelObject> {
  connection ??= new Promise<TidexChannelObject>((resolve, reject) => {
    const QWebChannel = window.QWebChannel;
    const transport = window.qt?.webChannelTransport;
    if (!QWebChannel || !transport) {
      reject('QWebChannel is not available');
      return;
    }
    new QWebChannel(transport, (channel) => {
      const tidex = channel.objects.tidex as TidexChannelObject | undefined;
      if (!tidex) {
        reject('The channel has no object "tidex"');
        return;
      }
      tidex.replyPart?.connect(onReplyPart);
      tidex.reply.connect(onReply);
      tidex.event.connect(onEvent);
      // On the page's timeline, for scripts/bench-startup.sh.
      performance.mark('tidex:channel-ready');
      resolve(tidex);
    });
  });
  return connection;
}

/**
 * Calls a command or shell facility by name. Resolves with the result value;
 * rejects with the error text (a string) that the program delivers.
 */
export async function invoke<N extends CallName>(name: N, ...[args]: ArgumentList<N>): Promise<ResultOf<N>> {
  const tidex = await connect();
  const id = nextCallId++;
  return new Promise<ResultOf<N>>((resolve, reject) => {
    pendingCalls.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      tidex.invoke(id, name, JSON.stringify(args ?? {}));
    } catch (error) {
      pendingCalls.delete(id);
      reject(String(error));
    }
  });
}

/**
 * Subscribes to a named event from the program. Resolves, once the channel is
 * up, with the function that cancels the subscription.
 */
export async function listen(name: ProgramEventName, handler: EventHandler): Promise<() => void> {
  await connect();
  let handlers = eventHandlers.get(name);
  if (!handlers) {
    handlers = new Set();
    eventHandlers.set(name, handlers);
  }
  // A wrapper of its own, so that the same handler subscribed twice is
  // cancelled once per subscription.
  const subscription: EventHandler = (payload) => handler(payload);
  handlers.add(subscription);
  return () => {
    handlers.delete(subscription);
  };
}

export type Invoke = typeof invoke;
export type Listen = typeof listen;
