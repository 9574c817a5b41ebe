// A stand-in for the program, installed into the page before its scripts run.
// It provides what the shell provides: a global `QWebChannel` and
// `qt.webChannelTransport`, with one channel object `tidex` that has
// `invoke(id, name, argsJson)` and the signals `reply` and `event`. Tests
// steer it through `window.fakeTidex`.

export interface FakeAnswer {
  ok: boolean;
  value: unknown;
  /** Answered only when the test calls `fakeTidex.release(name)`, as a command that runs a while. */
  held?: boolean;
}

export interface FakeCall {
  name: string;
  args: Record<string, unknown>;
}

export interface FakeBackendOptions {
  colorScheme: 'light' | 'dark';
  /** Answers by name; the first answers of a list are used once, the last one stays. */
  answers: Record<string, FakeAnswer[]>;
  /** What the program says, once the page listens, of whether its history holds a batch to undo. */
  undoable: boolean;
}

export interface FakeTidexControl {
  calls: FakeCall[];
  answers: Record<string, FakeAnswer[]>;
  emit(name: string, payload: unknown): void;
  /** Sends the held answers of the calls named `name`. */
  release(name: string): void;
}

declare global {
  interface Window {
    fakeTidex: FakeTidexControl;
  }
}

/** Runs inside the page; it must not refer to anything outside itself. */
export function installFakeBackend(options: FakeBackendOptions): void {
  type Handler = (...args: unknown[]) => void;
  const replyHandlers: Handler[] = [];
  const eventHandlers: Handler[] = [];
  const held: { name: string; send: () => void }[] = [];
  const defaults: Record<string, FakeAnswer> = {
    'dialog:ask': { ok: true, value: true },
    'dialog:message': { ok: true, value: null },
    'notification:notify': { ok: true, value: null },
    'appearance:color_scheme': { ok: true, value: options.colorScheme },
    'page:record': { ok: true, value: null },
    'page:journal': { ok: true, value: null },
    'page:ready': { ok: true, value: null },
    'auto:configure': { ok: true, value: null },
    'autostart:set': { ok: true, value: null },
    'autostart:get': { ok: true, value: false },
  };

  const control: FakeTidexControl = {
    calls: [],
    answers: options.answers,
    emit(name, payload) {
      for (const handler of eventHandlers) handler(name, JSON.stringify(payload));
    },
    release(name) {
      const due = held.filter((call) => call.name === name);
      held.splice(0, held.length, ...held.filter((call) => call.name !== name));
      for (const call of due) setTimeout(call.send, 0);
    },
  };

  function answerFor(name: string): FakeAnswer {
    const queue = control.answers[name];
    if (queue && queue.length > 0) return (queue.length > 1 ? queue.shift() : queue[0]) as FakeAnswer;
    return defaults[name] ?? { ok: false, value: `Command ${name} not found` };
  }

  const tidex = {
    invoke(id: number, name: string, argsJson: string) {
      control.calls.push({ name, args: JSON.parse(argsJson) as Record<string, unknown> });
      const answer = answerFor(name);
      const send = () => {
        for (const handler of replyHandlers) handler(id, answer.ok, JSON.stringify(answer.value));
      };
      if (answer.held) held.push({ name, send });
      else setTimeout(send, 0);
      // As the program does once the page listens.
      if (name === 'page:ready' && options.undoable) {
        setTimeout(() => control.emit('history:undoable', true), 0);
      }
    },
    reply: { connect: (handler: Handler) => replyHandlers.push(handler) },
    event: { connect: (handler: Handler) => eventHandlers.push(handler) },
  };

  const globals = window as unknown as Record<string, unknown>;
  globals.qt = { webChannelTransport: { send() {}, onmessage: null } };
  globals.QWebChannel = function QWebChannel(_transport: unknown, onReady: (channel: unknown) => void) {
    setTimeout(() => onReady({ objects: { tidex } }), 0);
  };
  globals.fakeTidex = control;
}
