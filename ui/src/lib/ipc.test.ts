import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Handler = (...args: never[]) => void;

/** A channel object like the one the shell publishes, driven by the test. */
function installChannel() {
  const sent: [number, string, string][] = [];
  const replies: Handler[] = [];
  const parts: Handler[] = [];
  const events: Handler[] = [];
  const tidex = {
    invoke: (id: number, name: string, argsJson: string) => void sent.push([id, name, argsJson]),
    replyPart: { connect: (handler: Handler) => void parts.push(handler) },
    reply: { connect: (handler: Handler) => void replies.push(handler) },
    event: { connect: (handler: Handler) => void events.push(handler) },
  };
  window.qt = { webChannelTransport: {} };
  window.QWebChannel = class {
    constructor(_transport: unknown, onReady: (channel: { objects: Record<string, unknown> }) => void) {
      queueMicrotask(() => onReady({ objects: { tidex } }));
    }
  };
  return {
    sent,
    reply: (id: number, ok: boolean, json: string) =>
      replies.forEach((handler) => (handler as (i: number, o: boolean, j: string) => void)(id, ok, json)),
    replyPart: (id: number, part: string) =>
      parts.forEach((handler) => (handler as (i: number, p: string) => void)(id, part)),
    emit: (name: string, payloadJson: string) =>
      events.forEach((handler) => (handler as (n: string, p: string) => void)(name, payloadJson)),
  };
}

async function loadIpc() {
  vi.resetModules();
  return import('./ipc');
}

async function settle() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

beforeEach(() => {
  delete window.qt;
  delete window.QWebChannel;
});

afterEach(() => {
  delete window.qt;
  delete window.QWebChannel;
});

describe('invoke', () => {
  it('sends the name with the JSON arguments and resolves with the reply', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    const first = invoke('organize_files', { prefix: '◇', excluded: [] });
    const second = invoke('get_organization_preview', { prefix: '', excluded: [] });
    await settle();
    expect(channel.sent).toEqual([
      [1, 'organize_files', '{"prefix":"◇","excluded":[]}'],
      [2, 'get_organization_preview', '{"prefix":"","excluded":[]}'],
    ]);
    // Replies may come in any order; each goes to its own call.
    channel.reply(2, true, '[{"filename":"a","target_dir":"b"}]');
    channel.reply(1, true, '3');
    await expect(first).resolves.toBe(3);
    await expect(second).resolves.toEqual([{ filename: 'a', target_dir: 'b' }]);
  });

  it('sends an empty object when there are no arguments', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    void invoke('undo_last_operation');
    await settle();
    expect(channel.sent[0]?.[2]).toBe('{}');
  });

  it('rejects with the error text of a failed reply', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    const call = invoke('undo_last_operation');
    await settle();
    channel.reply(1, false, '"元に戻す操作がありません"');
    await expect(call).rejects.toBe('元に戻す操作がありません');
  });

  it('answers each call once, ignoring a repeated or unknown reply', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    const call = invoke('empty_recycle_bin');
    await settle();
    channel.reply(1, true, '10');
    channel.reply(1, false, '"late"');
    channel.reply(99, true, '1');
    await expect(call).resolves.toBe(10);
  });

  it('decodes a long result in later tasks, to the same value', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    const { SLICE_LENGTH } = await import('./sliced-json');
    const call = invoke('get_organization_preview', { prefix: '', excluded: [] });
    await settle();
    const records = Array.from({ length: 40000 }, (_, i) => ({ filename: `file-},{"${i}".txt`, target_dir: 'pdf' }));
    const json = JSON.stringify(records);
    expect(json.length).toBeGreaterThan(2 * SLICE_LENGTH);
    let resolved = false;
    void call.then(() => (resolved = true));
    channel.reply(1, true, json);
    await settle();
    // Not within the reply's own task: the first slice's pause is a task.
    expect(resolved).toBe(false);
    await expect(call).resolves.toEqual(records);
  });

  it('joins a result sent in parts, each call its own', async () => {
    const channel = installChannel();
    const { invoke } = await loadIpc();
    const first = invoke('get_organization_preview', { prefix: '', excluded: [] });
    const second = invoke('get_classification_preview', { prefix: '', excluded: [], rules: [] });
    await settle();
    channel.replyPart(1, '[{"filename":"a",');
    channel.replyPart(2, '[{"folder_name":');
    channel.replyPart(1, '"target_dir":"b"},');
    channel.replyPart(99, 'stray');
    channel.reply(2, true, '"x","category":"y"}]');
    channel.reply(1, true, '{"filename":"c","target_dir":"d"}]');
    await expect(first).resolves.toEqual([
      { filename: 'a', target_dir: 'b' },
      { filename: 'c', target_dir: 'd' },
    ]);
    await expect(second).resolves.toEqual([{ folder_name: 'x', category: 'y' }]);
    // A later call with a reused id starts with no parts.
    const third = invoke('empty_recycle_bin');
    await settle();
    channel.reply(3, true, '5');
    await expect(third).resolves.toBe(5);
  });

  it('rejects when the page runs without the channel', async () => {
    const { invoke } = await loadIpc();
    await expect(invoke('undo_last_operation')).rejects.toBe('QWebChannel is not available');
  });
});

describe('listen', () => {
  it('calls the handler with the parsed payload until cancelled', async () => {
    const channel = installChannel();
    const { listen } = await loadIpc();
    const seen: unknown[] = [];
    const cancel = await listen('tray-action-organize', (payload) => seen.push(payload));
    channel.emit('tray-action-organize', 'null');
    channel.emit('tray-action-delete', 'null');
    channel.emit('tray-action-organize', '"x"');
    cancel();
    channel.emit('tray-action-organize', 'null');
    expect(seen).toEqual([null, 'x']);
  });

  it('cancels one of two subscriptions of the same handler', async () => {
    const channel = installChannel();
    const { listen } = await loadIpc();
    let count = 0;
    const handler = () => void count++;
    const cancelFirst = await listen('tray-action-empty', handler);
    await listen('tray-action-empty', handler);
    cancelFirst();
    channel.emit('tray-action-empty', 'null');
    expect(count).toBe(1);
  });
});
