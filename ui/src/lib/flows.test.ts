import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fails, fakeInvoke } from '../../test/fake-invoke';
import { ACTIONS, trayEventHandlers } from './actions';
import { createFlows } from './flows';
import type { Invoke } from './ipc';
import { PageState } from './page-state.svelte';
import { createSettings, type Settings } from './settings';

let settings: Settings;
let page: PageState;

beforeEach(() => {
  settings = createSettings();
  page = new PageState();
});

/** What the user types into the open folder-name dialog. */
function typeFolderName(name: string): void {
  if (!page.today) throw new Error('the folder-name dialog is not open');
  page.today.folderName = name;
}

function setUp(answers: Record<string, unknown> = {}) {
  const backend = fakeInvoke(answers);
  const flows = createFlows({ invoke: backend.invoke, page, settings });
  return { backend, flows };
}

const ASK = { title: 'Tidex', kind: 'warning' };

const TRASH = { items: 3, bytes: 1536 };
const TRASH_QUESTION = 'ごみ箱を完全に空にしますか？\n3 項目、1.5 KB';

describe('emptying the trash', () => {
  it('measures the trash, asks with what it holds, runs and reports', async () => {
    const { backend, flows } = setUp({ get_recycle_bin_size: TRASH, empty_recycle_bin: 1536 });
    await flows.empty();
    expect(backend.calls).toEqual([
      { name: 'get_recycle_bin_size', args: {} },
      { name: 'dialog:ask', args: { ...ASK, message: TRASH_QUESTION } },
      { name: 'empty_recycle_bin', args: {} },
      { name: 'notification:notify', args: { title: 'Tidex', body: '整理完了: ごみ箱を空にしました (合計 1.5 KB)。' } },
    ]);
    expect(page.statusText).toBe('ごみ箱を空にしました (1.5 KB)。');
    expect(page.historyLog.map((entry) => entry.msg)).toEqual(['ごみ箱を空にしました (1.5 KB)。']);
  });

  it('writes a large count with separators', async () => {
    const { backend, flows } = setUp({ get_recycle_bin_size: { items: 150008, bytes: 1048576 }, empty_recycle_bin: 0 });
    await flows.empty();
    expect(backend.callsOf('dialog:ask')[0]?.args.message).toBe('ごみ箱を完全に空にしますか？\n150,008 項目、1 MB');
  });

  it('says that an empty trash is empty and asks nothing', async () => {
    page.setStatus('前の結果');
    const { backend, flows } = setUp({ get_recycle_bin_size: { items: 0, bytes: 0 }, empty_recycle_bin: 0 });
    await flows.empty();
    expect(backend.calls.map((call) => call.name)).toEqual(['get_recycle_bin_size', 'dialog:message']);
    expect(backend.callsOf('dialog:message')[0]?.args).toEqual({
      title: 'Tidex',
      message: 'ごみ箱は空です。',
      kind: 'info',
    });
    expect(page.statusText).toBe('前の結果');
    expect(page.historyLog).toEqual([]);
  });

  it('sends nothing and changes nothing when the answer is No', async () => {
    page.setStatus('前の結果');
    const { backend, flows } = setUp({ 'dialog:ask': false, get_recycle_bin_size: TRASH, empty_recycle_bin: 1 });
    await flows.empty();
    expect(backend.callsOf('empty_recycle_bin')).toEqual([]);
    expect(page.statusText).toBe('前の結果');
    expect(page.historyLog).toEqual([]);
  });

  it('sends nothing when the question box fails', async () => {
    const { backend, flows } = setUp({
      'dialog:ask': fails('no display'),
      get_recycle_bin_size: TRASH,
      empty_recycle_bin: 1,
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await flows.empty();
    error.mockRestore();
    expect(backend.callsOf('empty_recycle_bin')).toEqual([]);
    expect(page.statusText).toBe('待機中');
  });

  it.each(['get_recycle_bin_size', 'empty_recycle_bin'])(
    'shows a failure of %s in the status line only',
    async (failing) => {
      page.addHistoryEntry('earlier');
      const { backend, flows } = setUp({
        get_recycle_bin_size: TRASH,
        empty_recycle_bin: 1,
        [failing]: fails('Permission denied (os error 13)'),
      });
      await flows.empty();
      expect(page.statusText).toBe('エラー: Permission denied (os error 13)');
      expect(page.historyLog.map((entry) => entry.msg)).toEqual(['earlier']);
      expect(backend.callsOf('notification:notify')).toEqual([]);
      if (failing === 'get_recycle_bin_size') expect(backend.callsOf('dialog:ask')).toEqual([]);
    },
  );

  it('shows its progress while the trash is emptied', async () => {
    let statusDuringCall = '';
    const flows = createFlows({
      invoke: (async (name: string) => {
        if (name === 'empty_recycle_bin') statusDuringCall = page.statusText;
        if (name === 'get_recycle_bin_size') return TRASH;
        return name === 'dialog:ask' ? true : 0;
      }) as Invoke,
      page,
      settings,
    });
    await flows.empty();
    expect(statusDuringCall).toBe('ごみ箱を空にしています...');
  });

  it('reports an emptied recycle bin that held nothing as 0 B', async () => {
    const { backend, flows } = setUp({ get_recycle_bin_size: TRASH, empty_recycle_bin: 0 });
    await flows.empty();
    expect(page.statusText).toBe('ごみ箱を空にしました (0 B)。');
    expect(page.historyLog[0]?.msg).toBe('ごみ箱を空にしました (0 B)。');
    expect(backend.callsOf('notification:notify')[0]?.args.body).toBe('整理完了: ごみ箱を空にしました (合計 0 B)。');
  });
});

describe('deletion previews', () => {
  const cases = [
    {
      flow: 'duplicates' as const,
      previewCommand: 'get_duplicate_preview',
      runCommand: 'delete_duplicate_files',
      records: [
        { filename: 'photo (1).jpg', base: 'photo.jpg', size: 1536, same_content: true },
        { filename: 'dup (3).txt', base: 'dup.txt', size: 5, same_content: false },
        { filename: 'memo のコピー.txt', base: 'memo.txt', size: 0, same_content: true },
      ],
      rows: [
        { name: 'photo (1).jpg', detail: '元: photo.jpg · 1.5 KB', differs: false },
        { name: 'dup (3).txt', detail: '元: dup.txt · 5 B', differs: true },
        { name: 'memo のコピー.txt', detail: '元: memo.txt · 0 B', differs: false },
      ],
      checkedAtFirst: ['photo (1).jpg', 'memo のコピー.txt'],
      // The first row unchecked, the second checked.
      afterToggles: ['dup (3).txt', 'memo のコピー.txt'],
      title: '重複ファイルを削除',
      message:
        '重複ファイル（「〜のコピー」「〜 (1)」など）を削除しますか？\n※元のファイルが存在する場合のみ削除されます。',
      fetching: '重複ファイルを確認中...',
      running: '重複ファイルを削除中...',
      empty: '重複ファイルはありません。',
      text: '2 個の重複ファイルを削除しました。',
      body: '整理完了: 2 個の重複ファイルを削除しました。',
    },
    {
      flow: 'delete' as const,
      previewCommand: 'get_new_folder_preview',
      runCommand: 'delete_new_folders',
      records: [{ filename: '新しいフォルダー' }, { filename: '新しいフォルダー (2)' }],
      rows: [
        { name: '新しいフォルダー', detail: '空のフォルダ' },
        { name: '新しいフォルダー (2)', detail: '空のフォルダ' },
      ],
      checkedAtFirst: ['新しいフォルダー', '新しいフォルダー (2)'],
      afterToggles: ['新しいフォルダー (2)'],
      title: '新しいフォルダーを削除',
      message: 'チェックした空のフォルダを完全に削除します。',
      fetching: '削除する「新しいフォルダー」を確認中...',
      running: '削除中...',
      empty: '削除する「新しいフォルダー」はありません。',
      text: '2 個のフォルダを削除しました。',
      body: '整理完了: 2 個の空の「新しいフォルダー」を削除しました。',
    },
  ];

  it.each(cases)('$flow shows what it would delete, then deletes only the checked names', async (c) => {
    settings.excludedPaths.value = ['/home/u/Desktop/keep'];
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 2 });
    await flows[c.flow]();
    expect(backend.calls).toEqual([{ name: c.previewCommand, args: { excluded: ['/home/u/Desktop/keep'] } }]);
    const deletion = page.preview?.deletion;
    expect(page.preview?.title).toBe(c.title);
    expect(deletion?.message).toBe(c.message);
    expect(deletion?.executeLabel).toBe('削除する');
    expect(deletion?.choices.rows.map((row) => ({ differs: false, ...row }))).toEqual(
      c.rows.map((row) => ({ differs: false, ...row })),
    );
    expect(deletion?.choices.chosen()).toEqual(c.checkedAtFirst);
    expect(page.statusText).toBe(c.fetching);
    // No question box: the dialog asks.
    expect(backend.callsOf('dialog:ask')).toEqual([]);

    settings.excludedPaths.value = ['/home/u/Desktop/other'];
    await page.executePreview();
    expect(backend.callsOf(c.runCommand)).toEqual([
      { name: c.runCommand, args: { excluded: ['/home/u/Desktop/other'], only: c.checkedAtFirst } },
    ]);
    expect(page.statusText).toBe(c.text);
    expect(page.historyLog.map((entry) => entry.msg)).toEqual([c.text]);
    expect(backend.callsOf('notification:notify').at(-1)?.args).toEqual({ title: 'Tidex', body: c.body });
  });

  it.each(cases)('$flow sends the names as checked and unchecked by the user', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 1 });
    await flows[c.flow]();
    const choices = page.preview?.deletion?.choices;
    if (!choices) throw new Error('no deletion preview');
    choices.toggle(0);
    if (c.flow === 'duplicates') choices.toggle(1);
    await page.executePreview();
    expect(backend.callsOf(c.runCommand)[0]?.args.only).toEqual(c.afterToggles);
  });

  it.each(cases)('$flow with nothing checked deletes nothing and keeps the dialog', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 1 });
    await flows[c.flow]();
    const choices = page.preview?.deletion?.choices;
    if (!choices) throw new Error('no deletion preview');
    for (const index of [...choices.checked]) choices.toggle(index);
    await page.executePreview();
    expect(backend.callsOf(c.runCommand)).toEqual([]);
    expect(page.preview).not.toBeNull();
  });

  it.each(cases)('$flow cancelled deletes nothing and puts the status back', async (c) => {
    page.setStatus('前の結果');
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 1 });
    await flows[c.flow]();
    page.cancelPreview();
    expect(backend.callsOf(c.runCommand)).toEqual([]);
    expect(page.statusText).toBe('前の結果');
    expect(page.historyLog).toEqual([]);
  });

  it.each(cases)('$flow with nothing to delete says so and opens no dialog', async (c) => {
    page.setStatus('前の結果');
    const { backend, flows } = setUp({ [c.previewCommand]: [], [c.runCommand]: 1 });
    await flows[c.flow]();
    expect(backend.callsOf('dialog:message')[0]?.args).toEqual({ title: 'Tidex', message: c.empty, kind: 'info' });
    expect(page.preview).toBeNull();
    expect(backend.callsOf(c.runCommand)).toEqual([]);
    expect(page.statusText).toBe('前の結果');
  });

  it.each(cases)('$flow opens no dialog when the preview fails', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: fails('Permission denied (os error 13)') });
    await flows[c.flow]();
    expect(page.preview).toBeNull();
    expect(page.statusText).toBe('エラー: Permission denied (os error 13)');
    expect(backend.callsOf(c.runCommand)).toEqual([]);
  });

  it.each(cases)('$flow shows $running while it deletes, and a failure in the status line', async (c) => {
    let statusDuringCall = '';
    const backend = fakeInvoke({ [c.previewCommand]: c.records });
    const flows = createFlows({
      invoke: (async (name: string, args?: Record<string, unknown>) => {
        if (name === c.runCommand) {
          statusDuringCall = page.statusText;
          throw 'Permission denied (os error 13)';
        }
        return backend.invoke(name as never, args as never);
      }) as Invoke,
      page,
      settings,
    });
    await flows[c.flow]();
    await page.executePreview();
    expect(statusDuringCall).toBe(c.running);
    expect(page.statusText).toBe('エラー: Permission denied (os error 13)');
    expect(page.historyLog).toEqual([]);
  });

  it('compares the copies as work that shows its figures and can be stopped', async () => {
    let finish!: (records: unknown) => void;
    const answer = new Promise((resolve) => (finish = resolve));
    const { backend, flows } = setUp({ get_duplicate_preview: answer, delete_duplicate_files: 1 });
    const running = flows.duplicates();
    await vi.waitFor(() => expect(page.work).not.toBeNull());
    expect(page.statusText).toBe('重複ファイルを確認中...');
    // Meanwhile no other work starts.
    await flows.undo();
    expect(backend.callsOf('undo_last_operation')).toEqual([]);
    flows.stop();
    expect(backend.callsOf('run:stop')).toHaveLength(1);
    page.markStopped();
    finish([{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }]);
    await running;
    // Stopped: nothing is shown, nothing deleted, nothing recorded.
    expect(page.preview).toBeNull();
    expect(page.work).toBeNull();
    expect(page.statusText).toBe('中止しました。');
    expect(page.historyLog).toEqual([]);
    expect(backend.callsOf('delete_duplicate_files')).toEqual([]);
  });
});

describe('flows with a preview', () => {
  const cases = [
    {
      flow: 'organize' as const,
      previewCommand: 'get_organization_preview',
      runCommand: 'organize_files',
      records: [
        { filename: 'a.pdf', target_dir: '◇PDF' },
        { filename: 'b.txt', target_dir: '◇TXT' },
        { filename: 'c', target_dir: '◇NO_EXTENSION' },
      ],
      title: '拡張子ごとに整理',
      fetching: 'プレビューを取得中...',
      running: '整理中...',
      empty: '整理が必要なファイルはありません。',
      emptyStatus: '整理不要',
      text: '7 個のファイルを整理しました。',
      body: '整理完了: 7 個のファイルを拡張子別に移動しました。',
      withRules: false,
    },
    {
      flow: 'classify' as const,
      previewCommand: 'get_classification_preview',
      runCommand: 'classify_folders',
      records: [
        { folder_name: 'site', category: '◇WebProject' },
        { folder_name: 'notes', category: '◇NoCategories' },
        { folder_name: 'game', category: '◇UnityProject' },
      ],
      title: 'フォルダを分類',
      fetching: '分類のプレビューを取得中...',
      running: '分類中...',
      empty: '分類可能なフォルダは見つかりませんでした。',
      emptyStatus: '分類不要',
      text: '7 個のフォルダを分類しました。',
      body: '分類完了: 7 個のフォルダをプロジェクト種別ごとに整理しました。',
      withRules: true,
    },
  ];

  it.each(cases)('$flow previews the records in order and waits', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: c.records });
    await flows[c.flow]();
    const expectedArgs = c.withRules
      ? { prefix: '◇', excluded: [], rules: settings.rules.value }
      : { prefix: '◇', excluded: [] };
    expect(backend.calls).toEqual([{ name: c.previewCommand, args: expectedArgs }]);
    expect(page.preview?.title).toBe(c.title);
    expect(page.preview?.rows).toEqual(
      c.records.map((record) => ({
        from: 'filename' in record ? record.filename : record.folder_name,
        to: 'target_dir' in record ? record.target_dir : record.category,
      })),
    );
    expect(page.statusText).toBe(c.fetching);
  });

  it.each(cases)('$flow runs with the settings as stored when 実行する is pressed', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 7 });
    await flows[c.flow]();
    settings.prefix.value = '#';
    settings.excludedPaths.value = ['/x'];
    settings.rules.value = [{ name: 'Only', extensions: ['md'] }];
    await page.executePreview();
    expect(page.preview).toBeNull();
    const expectedArgs = c.withRules
      ? { prefix: '#', excluded: ['/x'], rules: [{ name: 'Only', extensions: ['md'] }] }
      : { prefix: '#', excluded: ['/x'] };
    expect(backend.callsOf(c.runCommand)).toEqual([{ name: c.runCommand, args: expectedArgs }]);
    expect(page.statusText).toBe(c.text);
    expect(page.historyLog.map((entry) => entry.msg)).toEqual([c.text]);
    expect(backend.callsOf('notification:notify')).toEqual([
      { name: 'notification:notify', args: { title: 'Tidex', body: c.body } },
    ]);
  });

  it.each(cases)('$flow sends nothing more when the preview is cancelled, and puts the status back', async (c) => {
    page.setStatus('3 個のファイルを整理しました。');
    const { backend, flows } = setUp({ [c.previewCommand]: c.records, [c.runCommand]: 7 });
    await flows[c.flow]();
    expect(page.statusText).toBe(c.fetching);
    page.cancelPreview();
    expect(backend.commands().map((call) => call.name)).toEqual([c.previewCommand]);
    expect(page.statusText).toBe('3 個のファイルを整理しました。');
    expect(page.historyLog).toEqual([]);
  });

  it.each(cases)('$flow cancelled keeps a status that came while its dialog was open', async (c) => {
    const { flows } = setUp({ [c.previewCommand]: c.records, undo_last_operation: 2 });
    await flows[c.flow]();
    await flows.undo();
    page.cancelPreview();
    expect(page.statusText).toBe('2 件の変更を元に戻しました。');
  });

  it.each(cases)('$flow with nothing to do shows the box, then its status, and opens no dialog', async (c) => {
    const { backend, flows } = setUp({ [c.previewCommand]: [] });
    await flows[c.flow]();
    expect(backend.calls.map((call) => call.name)).toEqual([c.previewCommand, 'dialog:message']);
    expect(backend.callsOf('dialog:message')[0]?.args).toEqual({ title: 'Tidex', message: c.empty, kind: 'info' });
    expect(page.statusText).toBe(c.emptyStatus);
    expect(page.preview).toBeNull();
    expect(page.historyLog).toEqual([]);
  });

  it.each(cases)('$flow opens no dialog when the preview fails', async (c) => {
    const { flows } = setUp({ [c.previewCommand]: fails('デスクトップディレクトリが見つかりません') });
    await flows[c.flow]();
    expect(page.statusText).toBe('エラー: デスクトップディレクトリが見つかりません');
    expect(page.preview).toBeNull();
  });

  it.each(cases)('$flow reports a failing run after the dialog has closed', async (c) => {
    const { backend, flows } = setUp({
      [c.previewCommand]: c.records,
      [c.runCommand]: fails('File exists (os error 17)'),
    });
    await flows[c.flow]();
    await page.executePreview();
    expect(page.preview).toBeNull();
    expect(page.statusText).toBe('エラー: File exists (os error 17)');
    expect(page.historyLog).toEqual([]);
    expect(backend.callsOf('notification:notify')).toEqual([]);
  });

  it('puts back the status from before the first preview when the one that replaced it is cancelled', async () => {
    const { flows } = setUp({
      get_organization_preview: cases[0]?.records,
      get_classification_preview: cases[1]?.records,
    });
    await flows.organize();
    await flows.classify();
    page.cancelPreview();
    expect(page.statusText).toBe('待機中');
  });

  it('runs the action of the newest preview when a second one replaces the first', async () => {
    const { backend, flows } = setUp({
      get_organization_preview: cases[0]?.records,
      get_classification_preview: cases[1]?.records,
      classify_folders: 1,
    });
    await flows.organize();
    await flows.classify();
    await page.executePreview();
    expect(backend.commands().map((call) => call.name)).toEqual([
      'get_organization_preview',
      'get_classification_preview',
      'classify_folders',
    ]);
  });
});

describe("today's files", () => {
  it('opens the dialog and sends nothing', () => {
    const { backend, flows } = setUp();
    flows.today();
    expect(page.today?.folderName).toBe('');
    expect(backend.calls).toEqual([]);
  });

  it.each(['', '   ', '\t\n'])('sends nothing for the name %j', async (name) => {
    const { backend, flows } = setUp({ organize_today_files: 1 });
    flows.today();
    typeFolderName(name);
    await flows.runToday();
    expect(backend.calls).toEqual([]);
    expect(page.today?.folderName).toBe(name);
    expect(page.statusText).toBe('待機中');
  });

  it.each([
    [4, '4 個のファイルを移動しました。', '整理完了: 4 個の「今日」のファイルを整理しました。'],
    [0, 'フォルダのみ作成しました。', '整理完了: 対象ファイルがなかったため、フォルダのみ作成しました。'],
  ])('sends the trimmed name and reports %d files', async (count, text, body) => {
    settings.todayPrefix.value = '▶';
    const { backend, flows } = setUp({ organize_today_files: count });
    flows.today();
    typeFolderName('  会議資料 ');
    await flows.runToday();
    expect(backend.calls).toEqual([
      { name: 'organize_today_files', args: { todayPrefix: '▶', folderName: '会議資料', excluded: [] } },
      { name: 'notification:notify', args: { title: 'Tidex', body } },
    ]);
    expect(page.today).toBeNull();
    expect(page.statusText).toBe(text);
    expect(page.historyLog.map((entry) => entry.msg)).toEqual([text]);
  });

  it('keeps the dialog and the name open after a failure, ready to run again', async () => {
    const { backend, flows } = setUp({ organize_today_files: fails('Invalid argument (os error 22)') });
    flows.today();
    typeFolderName('会議資料');
    await flows.runToday();
    expect(page.today?.folderName).toBe('会議資料');
    expect(page.statusText).toBe('エラー: Invalid argument (os error 22)');
    await flows.runToday();
    expect(backend.callsOf('organize_today_files')).toHaveLength(2);
  });

  it("shows the program's error in the dialog while the name that failed stands", async () => {
    const { flows } = setUp({ organize_today_files: fails('File name too long (os error 36)') });
    flows.today();
    typeFolderName('長い名前');
    expect(page.today?.problem).toBeNull();
    await flows.runToday();
    expect(page.today?.problem).toBe('エラー: File name too long (os error 36)');
    typeFolderName('長い名前2');
    expect(page.today?.problem).toBeNull();
    typeFolderName('長い名前');
    expect(page.today?.problem).toBe('エラー: File name too long (os error 36)');
  });

  it.each([
    ['x/y', '「/」はフォルダ名に使えません。'],
    [' ../up ', '「/」はフォルダ名に使えません。'],
    ['a\u0000b', '制御文字 (U+0000)はフォルダ名に使えません。'],
  ])('sends nothing for the name %j and says what is wrong, in the dialog and the status line', async (name, words) => {
    const { backend, flows } = setUp({ organize_today_files: 1 });
    flows.today();
    typeFolderName(name);
    expect(page.today?.problem).toBe(words);
    await flows.runToday();
    expect(backend.calls).toEqual([]);
    expect(page.today?.folderName).toBe(name);
    expect(page.today?.problem).toBe(words);
    expect(page.statusText).toBe(`エラー: ${words}`);
    expect(page.historyLog).toEqual([]);
  });

  it('cancel closes the dialog, clears the name and sends nothing', () => {
    const { backend, flows } = setUp();
    flows.today();
    typeFolderName('x');
    flows.cancelToday();
    expect(page.today).toBeNull();
    flows.today();
    expect(page.today?.folderName).toBe('');
    expect(backend.calls).toEqual([]);
  });
});

describe('undo', () => {
  it('runs without a question and reports', async () => {
    const { backend, flows } = setUp({ undo_last_operation: 5 });
    await flows.undo();
    expect(backend.calls).toEqual([
      { name: 'undo_last_operation', args: {} },
      {
        name: 'notification:notify',
        args: { title: 'Tidex', body: '元に戻す完了: 5 件のファイルを元の場所へ戻しました。' },
      },
    ]);
    expect(page.statusText).toBe('5 件の変更を元に戻しました。');
    expect(page.historyLog[0]?.msg).toBe('5 件の変更を元に戻しました。');
  });

  it('says how many moved files it could not find, and the history keeps it', async () => {
    let finish!: (count: number) => void;
    const { backend, flows } = setUp({ undo_last_operation: new Promise<number>((resolve) => (finish = resolve)) });
    const running = flows.undo();
    await vi.waitFor(() => expect(page.work).not.toBeNull());
    page.markPassedOver(1200);
    page.markPassedOver(34);
    finish(8766);
    await running;
    expect(page.statusText).toBe('8,766 件の変更を元に戻しました。（1,234 件は見つかりませんでした）');
    expect(page.historyLog[0]?.msg).toBe('8,766 件の変更を元に戻しました。（1,234 件は見つかりませんでした）');
    expect(backend.callsOf('notification:notify')[0]?.args.body).toBe(
      '元に戻す完了: 8,766 件のファイルを元の場所へ戻しました。（1,234 件は見つかりませんでした）',
    );
    // The next run starts with none passed over.
    const again = setUp({ undo_last_operation: 2 });
    await again.flows.undo();
    expect(page.statusText).toBe('2 件の変更を元に戻しました。');
  });

  it('a stopped undo says it too', async () => {
    let finish!: (count: number) => void;
    const { flows } = setUp({ undo_last_operation: new Promise<number>((resolve) => (finish = resolve)) });
    const running = flows.undo();
    await vi.waitFor(() => expect(page.work).not.toBeNull());
    page.markPassedOver(3);
    page.markStopped();
    finish(1);
    await running;
    expect(page.statusText).toBe(
      '中止しました。1 件の変更を元に戻しました。（3 件は見つかりませんでした）残りはもう一度「元に戻す」で戻せます。',
    );
  });

  it.each([
    ['an empty history', '元に戻す履歴がありません。'],
    ['an entry where a file must go back', '/home/u/Desktop/報告 書.txt: File exists (os error 17)'],
  ])('shows a failure (%s) whole in the status line and in an error box', async (_what, text) => {
    const { backend, flows } = setUp({ undo_last_operation: fails(text) });
    await flows.undo();
    expect(page.statusText).toBe(`エラー: ${text}`);
    expect(backend.callsOf('dialog:message')).toEqual([
      { name: 'dialog:message', args: { title: 'Tidex', message: text, kind: 'error' } },
    ]);
    expect(page.historyLog).toEqual([]);
  });
});

describe('tray events', () => {
  it('are subscribed in the tray order, each with its flow', () => {
    const { flows } = setUp();
    const handlers = trayEventHandlers(flows);
    expect(handlers.map(([name]) => name)).toEqual([
      'tray-action-delete',
      'tray-action-organize',
      'tray-action-classify',
      'tray-action-today',
      'tray-action-empty',
      'tray-action-duplicates',
      'tray-action-settings',
    ]);
    expect(handlers.map(([, start]) => start)).toEqual([
      flows.delete,
      flows.organize,
      flows.classify,
      flows.today,
      flows.empty,
      flows.duplicates,
      flows.settings,
    ]);
  });

  it('open the settings view while a preview stays open above it', async () => {
    const { flows } = setUp({ get_organization_preview: [{ filename: 'a', target_dir: 'b' }] });
    await flows.organize();
    flows.settings();
    expect(page.view).toBe('settings');
    expect(page.preview).not.toBeNull();
  });
});

describe('actions', () => {
  it.each(Object.entries(ACTIONS).filter(([, action]) => 'command' in action))(
    '%s ends in the command the contract names for it',
    async (name, action) => {
      page = new PageState();
      const { backend, flows } = setUp({
        'dialog:ask': true,
        get_organization_preview: [{ filename: 'a', target_dir: 'b' }],
        get_classification_preview: [{ folder_name: 'a', category: 'b' }],
        get_new_folder_preview: [{ filename: '新しいフォルダー' }],
        get_duplicate_preview: [{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }],
        get_recycle_bin_size: { items: 1, bytes: 1 },
      });
      await flows[name as keyof typeof ACTIONS]();
      if (page.today) {
        typeFolderName('x');
        await flows.runToday();
      }
      if (page.preview) await page.executePreview();
      const commands = backend.calls.map((call) => call.name).filter((called) => !called.includes(':'));
      expect(commands.at(-1)).toBe('command' in action ? action.command : undefined);
    },
  );
});

describe('progress texts', () => {
  it('stand in the status line while each command runs', async () => {
    const statusAtCall: Record<string, string> = {};
    const answers: Record<string, unknown> = {
      get_organization_preview: [{ filename: 'a', target_dir: 'b' }],
      get_classification_preview: [{ folder_name: 'a', category: 'b' }],
    };
    const flows = createFlows({
      invoke: (async (name: string) => {
        if (!name.includes(':')) statusAtCall[name] = page.statusText;
        return name in answers ? answers[name] : 1;
      }) as Invoke,
      page,
      settings,
    });
    await flows.organize();
    await page.executePreview();
    await flows.classify();
    await page.executePreview();
    flows.today();
    typeFolderName('x');
    await flows.runToday();
    await flows.undo();
    expect(statusAtCall).toEqual({
      get_organization_preview: 'プレビューを取得中...',
      organize_files: '整理中...',
      get_classification_preview: '分類のプレビューを取得中...',
      classify_folders: '分類中...',
      organize_today_files: '今日のファイルを整理中...',
      undo_last_operation: '元に戻しています...',
    });
  });
});

describe('while a flow waits on a box', () => {
  /** A backend whose boxes stay open until `answer` is called; other calls answer at once. */
  function withOpenBoxes(answers: Record<string, unknown>) {
    const backend = fakeInvoke(answers);
    let answer: (value: unknown) => void = () => {};
    const invoke = (async (name: string, args?: Record<string, unknown>) => {
      if (name !== 'dialog:ask' && name !== 'dialog:message') return backend.invoke(name as never, args as never);
      backend.calls.push({ name, args: args ?? {} });
      return new Promise<unknown>((resolve) => (answer = resolve));
    }) as Invoke;
    const flows = createFlows({ invoke, page, settings });
    return { backend, flows, answer: (value: unknown) => answer(value) };
  }

  const STARTERS = ['delete', 'organize', 'classify', 'today', 'empty', 'duplicates', 'undo', 'settings'] as const;

  it.each([
    ['the question before emptying the trash', 'empty' as const, true, 'empty_recycle_bin'],
    ['the box that says there is nothing to organise', 'organize' as const, null, undefined],
    ['the error box of a failed undo', 'undo' as const, null, undefined],
  ])(
    '%s: no flow starts, the waiting one goes on once answered, then the latest asked for',
    async (_box, flow, reply, next) => {
      const { backend, flows, answer } = withOpenBoxes({
        get_organization_preview: [],
        get_classification_preview: [{ folder_name: 'a', category: 'b' }],
        undo_last_operation: fails('元に戻す操作がありません'),
        get_recycle_bin_size: { items: 1, bytes: 1 },
        empty_recycle_bin: 1,
        get_new_folder_preview: [],
        get_duplicate_preview: [],
      });
      const waiting = flows[flow]();
      await vi.waitFor(() => expect(backend.calls.at(-1)?.name).toMatch(/^dialog:/));
      const before = backend.calls.length;
      const status = page.statusText;
      for (const starter of STARTERS) await flows[starter]();
      expect(backend.calls).toHaveLength(before);
      expect(page.statusText).toBe(status);
      expect(page.today).toBeNull();
      expect(page.view).toBe('main');
      expect(page.preview).toBeNull();

      answer(reply);
      await waiting;
      if (next) expect(backend.calls.at(-2)?.name).toBe(next);
      // The last action asked for meanwhile (the settings) starts once that flow has ended, the others not.
      await vi.waitFor(() => expect(page.view).toBe('settings'));
      expect(backend.calls.filter((call) => call.name.startsWith('dialog:'))).toHaveLength(1);
      // Answered, the box no longer holds anything back.
      await flows.classify();
      expect(page.preview?.title).toBe('フォルダを分類');
    },
  );
});

describe('a command that fails part-way', () => {
  const cases = [
    {
      name: 'organise',
      command: 'organize_files',
      answers: { get_organization_preview: [{ filename: 'a.txt', target_dir: '◇TXT' }] },
      start: async (flows: ReturnType<typeof createFlows>) => {
        await flows.organize();
        return page.executePreview();
      },
      recorded: 4,
      entry: 'エラーで中断しました。4 個のファイルを整理しました。「元に戻す」で戻せます。',
    },
    {
      name: 'organise, before any move',
      command: 'organize_files',
      answers: { get_organization_preview: [{ filename: 'a.txt', target_dir: '◇TXT' }] },
      start: async (flows: ReturnType<typeof createFlows>) => {
        await flows.organize();
        return page.executePreview();
      },
      recorded: 0,
      entry: undefined,
    },
  ];
  it.each(cases)(
    '$name shows its error, and what it moved as a history entry',
    async ({ command, answers, start, recorded, entry }) => {
      let fail!: (text: string) => void;
      const answer = new Promise<number>((_resolve, reject) => (fail = reject));
      const { flows } = setUp({ ...answers, [command]: answer });
      const running = start(flows);
      await vi.waitFor(() => expect(page.work).not.toBeNull());
      if (recorded > 0) page.markRecorded(recorded);
      fail('Input/output error (os error 5)');
      await running;
      expect(page.statusText).toBe('エラー: Input/output error (os error 5)');
      expect(page.historyLog[0]?.msg).toBe(entry);
      expect(page.work).toBeNull();
    },
  );
});

describe('a command stopped by 中止', () => {
  const cases = [
    {
      name: 'organise',
      command: 'organize_files',
      answers: { get_organization_preview: [{ filename: 'a.txt', target_dir: '◇TXT' }] },
      start: async (flows: ReturnType<typeof createFlows>) => {
        await flows.organize();
        return page.executePreview();
      },
      value: 12,
      text: '中止しました。12 個のファイルを整理しました。',
    },
    {
      name: 'undo',
      command: 'undo_last_operation',
      answers: {},
      start: (flows: ReturnType<typeof createFlows>) => flows.undo(),
      value: 3,
      text: '中止しました。3 件の変更を元に戻しました。残りはもう一度「元に戻す」で戻せます。',
    },
    {
      name: 'duplicates',
      command: 'delete_duplicate_files',
      answers: { get_duplicate_preview: [{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }] },
      start: async (flows: ReturnType<typeof createFlows>) => {
        await flows.duplicates();
        return page.executePreview();
      },
      value: 1,
      text: '中止しました。1 個の重複ファイルを削除しました。',
    },
    {
      name: 'new folders',
      command: 'delete_new_folders',
      answers: { get_new_folder_preview: [{ filename: '新しいフォルダー' }] },
      start: async (flows: ReturnType<typeof createFlows>) => {
        await flows.delete();
        return page.executePreview();
      },
      value: 0,
      text: '中止しました。0 個のフォルダを削除しました。',
    },
  ];
  it.each(cases)('$name reports what it did before it stopped', async ({ command, answers, start, value, text }) => {
    let finish!: (count: number) => void;
    const answer = new Promise<number>((resolve) => (finish = resolve));
    const { backend, flows } = setUp({ ...answers, [command]: answer });
    const running = start(flows);
    await vi.waitFor(() => expect(page.work).not.toBeNull());
    // Meanwhile no action starts more work, from a button or from the tray.
    await flows.undo();
    await flows.delete();
    await flows.organize();
    expect(
      backend
        .commands()
        .filter((call) => !call.name.startsWith('get_'))
        .map((call) => call.name),
    ).toEqual([command]);
    flows.stop();
    expect(backend.callsOf('run:stop')).toHaveLength(1);
    page.markStopped();
    finish(value);
    await running;
    expect(page.statusText).toBe(text);
    expect(page.historyLog[0]?.msg).toBe(text);
    expect(backend.callsOf('notification:notify').at(-1)?.args).toEqual({ title: 'Tidex', body: text });
    expect(page.work).toBeNull();
  });

  it('a command that ends before the stop reaches it reports as usual', async () => {
    const { flows } = setUp({ undo_last_operation: 5 });
    await flows.undo();
    expect(page.statusText).toBe('5 件の変更を元に戻しました。');
  });
});
