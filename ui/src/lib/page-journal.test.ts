import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { screen, waitFor } from '@testing-library/svelte';
import { renderApp } from '../../test/render-app';
import type { Invoke } from './ipc';
import { journalFrom, recordPage, restorePage } from './page-journal.svelte';
import { HISTORY_LIMIT, PageState } from './page-state.svelte';

/** The program's side of the journal: it keeps the last record and gives it back. */
function fakeProgram() {
  let kept: unknown = null;
  const records: Record<string, unknown>[] = [];
  const invoke = (async (name: string, args: Record<string, unknown> = {}) => {
    if (name === 'page:record') {
      records.push(args);
      const shown = structuredClone(args);
      delete shown.keep;
      kept = shown;
      return null;
    }
    if (name === 'page:journal') return kept;
    throw `Command ${name} not found`;
  }) as Invoke;
  return { invoke, records };
}

/** Lets the effects run and the page's calls be answered. */
async function settle(): Promise<void> {
  flushSync();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe('reading the journal', () => {
  const entry = { time: '09:15:02', msg: '2 個のファイルを整理しました。' };
  it.each([
    ['nothing kept', null, null],
    ['a text', '"main"', null],
    ['an unknown view', { status: 's', view: 'preview', history: [] }, null],
    ['a status that is no text', { status: 3, view: 'main', history: [] }, null],
    ['history not a list', { status: 's', view: 'main', history: {} }, null],
    ['an entry without its time', { status: 's', view: 'main', history: [{ msg: 'm' }] }, null],
    ['an entry that is no object', { status: 's', view: 'main', history: ['m'] }, null],
    ['an automatic mark that is no boolean', { status: 's', view: 'main', history: [{ ...entry, auto: 'yes' }] }, null],
    [
      'the automatic mark kept, a false one dropped',
      {
        status: 's',
        view: 'main',
        history: [
          { ...entry, auto: true },
          { ...entry, auto: false },
        ],
      },
      { status: 's', view: 'main', history: [{ ...entry, auto: true }, entry] },
    ],
    [
      'a good journal',
      { status: 's', view: 'settings', history: [entry] },
      { status: 's', view: 'settings', history: [entry] },
    ],
    [
      'extra fields dropped',
      { status: 's', view: 'main', history: [{ ...entry, id: 9 }], keep: true },
      { status: 's', view: 'main', history: [entry] },
    ],
  ])('%s', (_case, value, expected) => {
    expect(journalFrom(value)).toEqual(expected);
  });

  it('keeps no more entries than the panel shows', () => {
    const history = Array.from({ length: HISTORY_LIMIT + 5 }, (_, i) => ({ time: '00:00:00', msg: String(i) }));
    expect(journalFrom({ status: 's', view: 'main', history })?.history).toHaveLength(HISTORY_LIMIT);
  });
});

describe('a page loaded again', () => {
  it('shows the status, the view and the history it showed before, and undo still reports into it', async () => {
    const program = fakeProgram();
    const before = new PageState();
    const stop = recordPage(before, program.invoke);
    before.addHistoryEntry('2 個のファイルを整理しました。', new Date(2024, 0, 1, 9, 15, 2));
    before.addHistoryEntry('1 個のフォルダを削除しました。', new Date(2024, 0, 1, 9, 16, 0));
    before.setStatus('1 個のフォルダを削除しました。');
    before.openSettings();
    await settle();
    stop();

    const after = new PageState();
    await restorePage(after, program.invoke);
    expect(after.statusText).toBe('1 個のフォルダを削除しました。');
    expect(after.view).toBe('settings');
    expect(after.historyLog.map(({ time, msg }) => [time, msg])).toEqual([
      ['09:16:00', '1 個のフォルダを削除しました。'],
      ['09:15:02', '2 個のファイルを整理しました。'],
    ]);
    expect(after.historyLog.every((entry) => entry.restored)).toBe(true);

    // New entries go on top of the restored ones, with ids of their own.
    after.addHistoryEntry('3 件の変更を元に戻しました。');
    expect(after.historyLog.map((entry) => entry.msg)[0]).toBe('3 件の変更を元に戻しました。');
    expect(new Set(after.historyLog.map((entry) => entry.id)).size).toBe(3);
    expect(after.historyLog[0]?.restored).toBeUndefined();
  });

  it.each([
    ['nothing kept (the first load)', async () => null],
    ['the call failing', async () => Promise.reject('Command page:journal not found')],
    ['a journal of another form', async () => ({ status: 7 })],
  ])('starts afresh with %s', async (_case, answer) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const page = new PageState();
    await restorePage(page, answer as unknown as Invoke);
    expect(page.statusText).toBe('待機中');
    expect(page.view).toBe('main');
    expect(page.historyLog).toEqual([]);
    error.mockRestore();
  });
});

describe('recording', () => {
  it('records at once, at each change, and asks to be kept while a dialog of its own or a typed rule is open', async () => {
    const program = fakeProgram();
    const page = new PageState();
    const stop = recordPage(page, program.invoke);
    await settle();
    expect(program.records).toEqual([{ status: '待機中', view: 'main', history: [], keep: false }]);

    page.openPreview('拡張子ごとに整理', [{ from: 'a.pdf', to: '◇PDF' }], async () => {});
    await settle();
    expect(program.records.at(-1)?.keep).toBe(true);
    page.cancelPreview();
    page.openTodayDialog();
    await settle();
    expect(program.records.at(-1)?.keep).toBe(true);
    page.closeTodayDialog();
    page.ruleDraft.name = 'Web';
    await settle();
    expect(program.records.at(-1)?.keep).toBe(true);
    page.ruleDraft.name = '';
    await settle();
    expect(program.records.at(-1)?.keep).toBe(false);

    const count = program.records.length;
    stop();
    page.setStatus('整理中...');
    await settle();
    expect(program.records).toHaveLength(count);
  });

  it('keeps going when a record fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    const invoke = (async (_name: string, args: { status: string }) => {
      seen.push(args.status);
      throw 'invalid args';
    }) as unknown as Invoke;
    const page = new PageState();
    const stop = recordPage(page, invoke);
    await settle();
    page.setStatus('整理中...');
    await settle();
    stop();
    expect(seen).toEqual(['待機中', '整理中...']);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('the restored page on screen', () => {
  it('shows the restored history without fading it in again, and says it is ready after the tray subscriptions', async () => {
    const app = renderApp();
    app.page.restore({
      status: '2 個のファイルを整理しました。',
      view: 'main',
      history: [{ time: '09:15:02', msg: '2 個のファイルを整理しました。' }],
    });
    await waitFor(() => expect(screen.getByText('1 件')).toBeTruthy());
    expect(screen.getByRole('status').textContent).toBe('2 個のファイルを整理しました。');
    const entry = document.querySelector('.entry');
    expect(entry?.classList.contains('appear')).toBe(false);
    app.page.addHistoryEntry('3 件の変更を元に戻しました。');
    await waitFor(() => expect(screen.getByText('2 件')).toBeTruthy());
    expect(document.querySelector('.entry')?.classList.contains('appear')).toBe(true);

    await waitFor(() => expect(app.backend.callsOf('page:ready')).toHaveLength(1));
    expect(app.subscriptions).toHaveLength(19);
  });
});
