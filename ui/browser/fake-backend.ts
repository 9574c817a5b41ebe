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

/** A record of the program's history: `total` rows named file-0.pdf, file-1.pdf, ... */
export interface FakeRecord {
  kind: 'moves' | 'deletions';
  total: number;
}

export interface FakeBackendOptions {
  colorScheme: 'light' | 'dark';
  /** Answers by name; the first answers of a list are used once, the last one stays. */
  answers: Record<string, FakeAnswer[]>;
  /** What the program says, once the page listens, of whether its history holds a batch to undo. */
  undoable: boolean;
  /**
   * The records of the program's history by batch: get_history_rows and
   * find_in_history answer from them (unless answers are given by name).
   */
  records?: Record<string, FakeRecord>;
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

  // The records' rows, made as they are asked for: a record may hold 100,000.
  const DESKTOP = '/home/user/Desktop';
  // Every thousandth move found its name taken and went under a new one.
  const rowOf = (record: FakeRecord, index: number) => ({
    index,
    filename: `file-${index}.pdf`,
    from: DESKTOP,
    to: record.kind === 'moves' ? `${DESKTOP}/◇PDF` : '',
    ...(record.kind === 'moves' && index % 1000 === 1 ? { new_name: `file-${index} (1).pdf` } : {}),
  });
  /** The places of the rows of `record` whose file name holds `text`, ignoring case. */
  const matching = (record: FakeRecord, text: string): number[] => {
    const folded = text.toLowerCase();
    const found: number[] = [];
    for (let i = 0; i < record.total; i++) if (`file-${i}.pdf`.includes(folded)) found.push(i);
    return found;
  };
  const records = options.records ?? {};
  function fromRecords(name: string, args: Record<string, unknown>): FakeAnswer | undefined {
    if (name === 'get_history_rows') {
      const record = records[String(args.batch)];
      if (!record) return { ok: true, value: null };
      const first = Number(args.first);
      const count = Number(args.count);
      if (count > 1000) return { ok: false, value: 'count: at most 1000' };
      const text = typeof args.text === 'string' ? args.text : undefined;
      const places =
        text === undefined
          ? Array.from({ length: Math.max(0, Math.min(count, record.total - first)) }, (_, i) => first + i)
          : matching(record, text).slice(first, first + count);
      const total = text === undefined ? record.total : matching(record, text).length;
      return { ok: true, value: { kind: record.kind, total, rows: places.map((i) => rowOf(record, i)) } };
    }
    if (name === 'find_in_history') {
      const text = String(args.text);
      const found = Object.entries(records)
        .map(([batch, record]) => ({ batch: Number(batch), count: text === '' ? 0 : matching(record, text).length }))
        .filter((match) => match.count > 0)
        .sort((a, b) => b.batch - a.batch);
      return { ok: true, value: found };
    }
    if (name === 'files:show') return { ok: true, value: null };
    return undefined;
  }

  function answerFor(name: string, args: Record<string, unknown>): FakeAnswer {
    const queue = control.answers[name];
    if (queue && queue.length > 0) return (queue.length > 1 ? queue.shift() : queue[0]) as FakeAnswer;
    return fromRecords(name, args) ?? defaults[name] ?? { ok: false, value: `Command ${name} not found` };
  }

  const tidex = {
    invoke(id: number, name: string, argsJson: string) {
      const args = JSON.parse(argsJson) as Record<string, unknown>;
      control.calls.push({ name, args });
      const answer = answerFor(name, args);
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
