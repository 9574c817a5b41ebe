// The history panel's entries that open to their record's rows, the dialog
// of those rows and the search field above the list, in the whole page with
// a fake program.
import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { flushSync } from 'svelte';
import { renderApp } from '../../test/render-app';
import { fails } from '../../test/fake-invoke';
import { DESKTOP, fakeRecord } from '../../test/fake-history';
import { HISTORY_PAGE_SIZE } from '../lib/history-rows.svelte';
import { HISTORY_SEARCH_DELAY_MS } from '../lib/history-search.svelte';
import type { HistoryEntry } from '../lib/page-state.svelte';
import { previewListHeight } from '../lib/preview-geometry';

const ENTRIES: HistoryEntry[] = [
  { id: 3, time: '09:42:00', msg: '100,000 個のファイルを整理しました。', batch: 7 },
  { id: 2, time: '09:41:30', msg: '2 件の変更を元に戻しました。' },
  { id: 1, time: '09:41:00', msg: '3 個の重複ファイルを削除しました。', batch: 5 },
];

function renderWithHistory(answers: Record<string, unknown> = {}) {
  const app = renderApp({
    get_history_rows: (args: Record<string, unknown>) =>
      args.batch === 5 ? fakeRecord(5, 3, 'deletions')(args) : fakeRecord(7, 100_000)(args),
    'files:show': null,
    find_in_history: [],
    ...answers,
  });
  app.page.historyLog = ENTRIES;
  flushSync();
  return app;
}

const entryButton = (name: string) => screen.getByRole('button', { name: new RegExp(name) });
const rowNames = (dialog: HTMLElement) =>
  [...dialog.querySelectorAll('.row:not(.pending) .name')].map((cell) => cell.textContent);

describe('a history entry with a record', () => {
  it('is a button; an entry without one is not', () => {
    renderWithHistory();
    expect(entryButton('100,000 個のファイルを整理しました').tagName).toBe('BUTTON');
    expect(entryButton('3 個の重複ファイルを削除しました')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /元に戻しました/ })).toBeNull();
    expect(screen.getByText('2 件の変更を元に戻しました。')).toBeTruthy();
  });

  it.each([
    ['a click', (user: ReturnType<typeof userEvent.setup>) => user.click(entryButton('100,000 個'))],
    [
      'Enter',
      async (user: ReturnType<typeof userEvent.setup>) => {
        entryButton('100,000 個').focus();
        await user.keyboard('{Enter}');
      },
    ],
    [
      'Space',
      async (user: ReturnType<typeof userEvent.setup>) => {
        entryButton('100,000 個').focus();
        await user.keyboard(' ');
      },
    ],
  ])(
    'opens its rows on %s: the total first, then the first rows, each with where it was and went',
    async (_how, press) => {
      const app = renderWithHistory();
      const user = userEvent.setup();
      await press(user);
      const dialog = await screen.findByRole('dialog', { name: '100,000 個のファイルを整理しました。' });
      expect(within(dialog).getByRole('heading').textContent).toBe('100,000 個のファイルを整理しました。');
      await waitFor(() => expect(within(dialog).getByText('100,000 件')).toBeTruthy());
      await waitFor(() => expect(rowNames(dialog)[0]).toBe('file-0.pdf'));
      const first = dialog.querySelector('.row')!;
      expect(first.querySelector('.from')?.textContent).toBe(`元の場所 ${DESKTOP}`);
      expect(first.querySelector('.to')?.textContent).toBe(`移動先 ${DESKTOP}/◇PDF`);
      // A move under a new name says which.
      const renamed = dialog.querySelectorAll('.row')[1]!;
      expect(renamed.querySelector('.to')?.textContent).toBe(`移動先 ${DESKTOP}/◇PDF（file-1 (1).pdf）`);
      expect(within(dialog).getAllByRole('button', { name: 'フォルダを開く' }).length).toBe(rowNames(dialog).length);
      // Only the first page was asked for, and the one after it, never the whole record.
      const asked = app.backend.callsOf('get_history_rows').map((call) => call.args);
      expect(asked).toEqual([
        { batch: 7, first: 0, count: HISTORY_PAGE_SIZE },
        { batch: 7, first: HISTORY_PAGE_SIZE, count: HISTORY_PAGE_SIZE },
      ]);
      expect(rowNames(dialog).length).toBeLessThan(40);
    },
  );

  it('fetches the rows it scrolls to, and not those it passes over', async () => {
    const app = renderWithHistory();
    await userEvent.setup().click(entryButton('100,000 個'));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(rowNames(dialog)[0]).toBe('file-0.pdf'));
    const list = within(dialog).getByRole('list', { name: '移動の一覧' });
    // jsdom lays nothing out: the scroll position is set by hand, as the scroll bar would.
    Object.defineProperty(list, 'scrollTop', { configurable: true, writable: true, value: previewListHeight(100_000) });
    await fireEvent.scroll(list);
    await waitFor(() => expect(rowNames(dialog).at(-1)).toBe('file-99999.pdf'));
    const firsts = app.backend.callsOf('get_history_rows').map((call) => Number(call.args.first));
    expect(firsts.sort((a, b) => a - b)).toEqual([0, HISTORY_PAGE_SIZE, 99_600, 99_800]);
    expect(rowNames(dialog)).not.toContain('file-0.pdf');
  });

  it('lists the deletions of a deleting run with their folder and no destination', async () => {
    renderWithHistory();
    await userEvent.setup().click(entryButton('3 個の重複ファイル'));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(rowNames(dialog)).toEqual(['file-0.pdf', 'file-1.pdf', 'file-2.pdf']));
    expect(within(dialog).getByRole('list', { name: '削除の一覧' })).toBeTruthy();
    expect(within(dialog).queryByText('移動先')).toBeNull();
    expect(dialog.querySelector('.to')).toBeNull();
    expect(dialog.querySelector('.row .from')?.textContent).toBe(`元の場所 ${DESKTOP}`);
  });

  it('says so when the program no longer keeps the record', async () => {
    renderWithHistory({ get_history_rows: null });
    await userEvent.setup().click(entryButton('100,000 個'));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByText('この記録はもう残っていません。');
    expect(dialog.querySelector('.row')).toBeNull();
  });

  it('shows a row in the file manager by its place in the record; a failure shows as an error', async () => {
    const app = renderWithHistory({ 'files:show': fails('ファイルマネージャーを開けませんでした') });
    const user = userEvent.setup();
    await user.click(entryButton('100,000 個'));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(rowNames(dialog)[2]).toBe('file-2.pdf'));
    await user.click(within(dialog.querySelectorAll<HTMLElement>('.row')[2]!).getByRole('button'));
    expect(app.backend.callsOf('files:show').map((call) => call.args)).toEqual([{ batch: 7, index: 2 }]);
    await within(dialog).findByRole('alert');
    expect(within(dialog).getByRole('alert').textContent).toBe('エラー: ファイルマネージャーを開けませんでした');
    expect(app.page.statusText).toBe('エラー: ファイルマネージャーを開けませんでした');
  });

  it.each([
    ['Escape', (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
    [
      '閉じる',
      (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: '閉じる' })),
    ],
  ])('closes on %s and gives the focus back to the entry', async (_how, close) => {
    renderWithHistory();
    const user = userEvent.setup();
    entryButton('100,000 個').focus();
    await user.keyboard('{Enter}');
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: '閉じる' })));
    await close(user);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(entryButton('100,000 個')));
  });
});

describe('a run that made a record', () => {
  it('adds an entry that opens to the record the program said it made', async () => {
    const app = renderApp({
      get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }],
      organize_files: () => {
        // As the program does: the record first, then the reply.
        app.emit('history:recorded', { command: 'organize_files', batch: 41, kind: 'moves', count: 1 });
        return 1;
      },
      get_history_rows: fakeRecord(41, 1),
    });
    const user = userEvent.setup();
    await waitFor(() => expect(app.subscriptions).toContain('history:recorded'));
    await user.click(screen.getByRole('button', { name: '拡張子ごとに整理' }));
    await user.click(await screen.findByRole('button', { name: '実行する' }));
    await user.click(await screen.findByRole('button', { name: /1 個のファイルを整理しました/ }));
    const dialog = await screen.findByRole('dialog', { name: '1 個のファイルを整理しました。' });
    await waitFor(() => expect(rowNames(dialog)).toEqual(['file-0.pdf']));
    expect(app.backend.callsOf('get_history_rows')[0]?.args).toMatchObject({ batch: 41 });
  });
});

describe('the history search', () => {
  const field = () => screen.getByRole('searchbox', { name: 'どこに移動したか' });

  it('waits for typing to pause, then keeps only the entries whose records match, with their counts', async () => {
    const app = renderWithHistory({ find_in_history: [{ batch: 5, count: 2 }] });
    expect(field().getAttribute('placeholder')).toBe('どこに移動したか');
    const user = userEvent.setup();
    await user.type(field(), 'file-1');
    // One search for the text as typed, not one per key.
    await waitFor(() => expect(app.backend.callsOf('find_in_history')).toHaveLength(1));
    expect(app.backend.callsOf('find_in_history')[0]?.args).toEqual({ text: 'file-1' });
    await waitFor(() => expect(screen.queryByText('100,000 個のファイルを整理しました。')).toBeNull());
    expect(screen.queryByText('2 件の変更を元に戻しました。')).toBeNull();
    expect(entryButton('3 個の重複ファイル').textContent).toContain('2 件');
    expect(screen.getByText('1 / 3 件')).toBeTruthy();

    // An empty field shows every entry again, at once.
    await user.clear(field());
    expect(screen.getByText('100,000 個のファイルを整理しました。')).toBeTruthy();
    expect(screen.getByText('2 件の変更を元に戻しました。')).toBeTruthy();
    expect(screen.getByText('3 件')).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, HISTORY_SEARCH_DELAY_MS * 2));
    expect(app.backend.callsOf('find_in_history')).toHaveLength(1);
  });

  it.each([
    [
      'its clear button',
      (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: '検索を消す' })),
    ],
    ['Escape', (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
  ])('is emptied by %s, which shows every entry and leaves the focus in the field', async (_how, clear) => {
    renderWithHistory({ find_in_history: [{ batch: 5, count: 1 }] });
    const user = userEvent.setup();
    await user.type(field(), 'file-2');
    await screen.findByText('1 / 3 件');
    await clear(user);
    expect((field() as HTMLInputElement).value).toBe('');
    expect(screen.getByText('3 件')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '検索を消す' })).toBeNull();
    expect(document.activeElement).toBe(field());
  });

  it('asks again when an entry comes while it stands, and shows a failed search as an error', async () => {
    const app = renderWithHistory({ find_in_history: [{ batch: 5, count: 1 }] });
    const user = userEvent.setup();
    await user.type(field(), 'file-2');
    await screen.findByText('1 / 3 件');
    app.backend.calls.length = 0;
    app.page.addHistoryEntry('1 個のファイルを整理しました。', new Date(2026, 0, 5, 9, 43), false, 8);
    await waitFor(() => expect(app.backend.callsOf('find_in_history')).toHaveLength(1));
    expect(app.backend.callsOf('find_in_history')[0]?.args).toEqual({ text: 'file-2' });
    await screen.findByText('1 / 4 件');

    const failing = renderWithHistory({ find_in_history: fails('履歴を読めませんでした') });
    await user.type(within(failing.container).getByRole('searchbox'), 'x');
    await waitFor(() => expect(failing.page.statusText).toBe('エラー: 履歴を読めませんでした'));
  });

  it('says when no entry matches', async () => {
    renderWithHistory({ find_in_history: [] });
    await userEvent.setup().type(field(), 'nothing');
    await screen.findByText('一致する履歴はありません');
  });

  it('keeps the newest answer when an older search answers after it', async () => {
    const answers = new Map<string, (matches: { batch: number; count: number }[]) => void>();
    renderWithHistory({
      find_in_history: (args: Record<string, unknown>) =>
        new Promise((resolve) => answers.set(String(args.text), resolve)),
    });
    const user = userEvent.setup();
    await user.type(field(), 'file');
    await waitFor(() => expect(answers.has('file')).toBe(true));
    await user.type(field(), '-9');
    await waitFor(() => expect(answers.has('file-9')).toBe(true));
    answers.get('file-9')!([{ batch: 7, count: 11_111 }]);
    await screen.findByText('11,111 件一致');
    // The older search answers last: it changes nothing.
    answers.get('file')!([{ batch: 5, count: 3 }]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(screen.queryByText('3 個の重複ファイルを削除しました。')).toBeNull();
    expect(entryButton('100,000 個').textContent).toContain('11,111 件');
  });

  it('opens an entry to the rows that match the search', async () => {
    const app = renderWithHistory({ find_in_history: [{ batch: 7, count: 1 }] });
    const user = userEvent.setup();
    await user.type(field(), '99999');
    await screen.findByText('1 件一致');
    await user.click(entryButton('100,000 個'));
    const dialog = await screen.findByRole('dialog');
    await waitFor(() => expect(rowNames(dialog)).toEqual(['file-99999.pdf']));
    expect(within(dialog).getByText('1 件')).toBeTruthy();
    expect(app.backend.callsOf('get_history_rows')[0]?.args).toEqual({
      batch: 7,
      first: 0,
      count: HISTORY_PAGE_SIZE,
      text: '99999',
    });
    // Its row is shown by its place in the whole record.
    await user.click(within(dialog).getByRole('button', { name: 'フォルダを開く' }));
    expect(app.backend.callsOf('files:show')[0]?.args).toEqual({ batch: 7, index: 99_999 });
  });
});
