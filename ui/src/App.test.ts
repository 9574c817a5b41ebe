import { describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { renderApp } from '../test/render-app';
import { PREVIEW_LIST_PADDING, PREVIEW_ROW_GAP, PREVIEW_ROW_HEIGHT, previewListHeight } from './lib/preview-geometry';

describe('start and teardown', () => {
  it('subscribes to the colour scheme, the progress of commands, the tray events and the automatic organising in order, and cancels all at teardown', async () => {
    const app = renderApp();
    await waitFor(() => expect(app.subscriptions).toHaveLength(19));
    expect(app.subscriptions).toEqual([
      'appearance:color-scheme-changed',
      'run:progress',
      'run:stopped',
      'run:recorded',
      'history:recorded',
      'history:undoable',
      'run:passed-over',
      'picker:color',
      'picker:cancelled',
      'tray-action-delete',
      'tray-action-organize',
      'tray-action-classify',
      'tray-action-today',
      'tray-action-empty',
      'tray-action-duplicates',
      'tray-action-settings',
      'auto:organized',
      'auto:stopped',
      'auto:watching',
    ]);
    app.unmount();
    expect([...app.cancelled].sort()).toEqual([...app.subscriptions].sort());
  });

  it('shows 待機中, no history and the seven actions', () => {
    renderApp();
    expect(screen.getByRole('status').textContent).toBe('待機中');
    expect(screen.getByText('履歴はありません')).toBeTruthy();
    expect(screen.getByText('0 件')).toBeTruthy();
    const labels = within(screen.getByRole('navigation'))
      .getAllByRole('button')
      .map((button) => button.querySelector('.label')?.textContent);
    expect(labels).toEqual([
      '一括削除',
      '拡張子ごとに整理',
      '内容で分類',
      '今日のファイルを整理',
      'ゴミ箱を空にする',
      '重複ファイルを削除',
      '元に戻す',
    ]);
  });

  it('follows the system scheme reported by the shell while the mode is system', async () => {
    renderApp({ 'appearance:color_scheme': 'dark' });
    await waitFor(() => expect(document.documentElement.classList.contains('dark')).toBe(true));
  });
});

describe('the history panel', () => {
  it('shows the 50 newest entries, newest first, after 51 operations', async () => {
    const app = renderApp();
    for (let i = 1; i <= 51; i++) app.page.addHistoryEntry(`${i} 件の変更を元に戻しました。`);
    await waitFor(() => expect(screen.getByText('50 件')).toBeTruthy());
    const messages = [...document.querySelectorAll('.entry .msg')].map((element) => element.textContent);
    expect(messages).toHaveLength(50);
    expect(messages[0]).toBe('51 件の変更を元に戻しました。');
    expect(messages).not.toContain('1 件の変更を元に戻しました。');
  });
});

describe('the colour-mode button', () => {
  it.each([
    ['"light"', 'sun'],
    ['"dark"', 'moon'],
    ['"system"', 'monitor'],
    ['"sepia"', 'monitor'],
  ])('shows for the stored mode %s the %s icon', (stored, icon) => {
    localStorage.setItem('tidex_color_mode', stored);
    renderApp();
    const button = screen.getByTitle('外観モードの切り替え');
    expect(button.querySelector('[data-icon]')?.getAttribute('data-icon')).toBe(icon);
  });

  it('steps the mode, stores it and switches the scheme at once', async () => {
    const app = renderApp();
    const button = screen.getByTitle('外観モードの切り替え');
    await fireEvent.click(button);
    expect(app.settings.colorMode.value).toBe('light');
    expect(localStorage.getItem('tidex_color_mode')).toBe('"light"');
    await fireEvent.click(button);
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    await fireEvent.click(button);
    expect(app.settings.colorMode.value).toBe('system');
  });
});

describe('the context menu', () => {
  it('opens at the pointer on a right-click and hides on any click', async () => {
    renderApp();
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 120, clientY: 80 });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    const menu = await screen.findByRole('menu');
    expect(menu.style.left).toBe('120px');
    expect(menu.style.top).toBe('80px');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((item) => item.textContent?.trim()),
    ).toEqual([
      '一括削除',
      '拡張子ごとに整理',
      '内容で分類',
      '今日のファイルを整理',
      'ゴミ箱を空にする',
      '重複ファイルを削除',
      '元に戻す',
      '設定',
    ]);
    await fireEvent.click(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('draws each action of the column with the same icon and tone as the column does', async () => {
    renderApp();
    const looks = (elements: Element[]) =>
      new Map(
        elements.map((element) => [
          element.textContent?.replace('新しいフォルダー', '').trim(),
          {
            icon: element
              .querySelector('svg')
              ?.getAttribute('class')
              ?.replace('action-icon', '')
              .replace('item-icon', '')
              .trim(),
            tone: ['neutral', 'destructive', 'primary'].filter((tone) => element.classList.contains(tone)),
          },
        ]),
      );
    const column = looks(within(screen.getByRole('navigation')).getAllByRole('button'));
    await fireEvent.contextMenu(document.body, { clientX: 5, clientY: 5 });
    const menu = looks(screen.getAllByRole('menuitem'));
    expect(menu.size).toBe(8);
    for (const [label, look] of column) {
      expect(look.tone, String(label)).toHaveLength(1);
      expect(menu.get(label), String(label)).toEqual(look);
    }
  });

  it('starts the chosen action and hides', async () => {
    const app = renderApp();
    await fireEvent.contextMenu(document.body, { clientX: 5, clientY: 5 });
    await fireEvent.click(screen.getByRole('menuitem', { name: '今日のファイルを整理' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(app.page.today).not.toBeNull();
  });

  it('opens neither menu over the settings view', async () => {
    renderApp();
    await fireEvent.click(screen.getByTitle('設定'));
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await Promise.resolve();
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('views and tray events', () => {
  it('opens the settings view from the gear and returns with the back button, keeping status and history', async () => {
    const app = renderApp();
    app.page.setStatus('3 個のファイルを整理しました。');
    app.page.addHistoryEntry('3 個のファイルを整理しました。');
    await fireEvent.click(screen.getByTitle('設定'));
    expect(screen.getByRole('heading', { name: '設定' })).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: '戻る' }));
    expect(screen.getByRole('status').textContent).toBe('3 個のファイルを整理しました。');
    expect(screen.getByText('1 件')).toBeTruthy();
  });

  it('opens the folder-name dialog above the settings view on the tray event', async () => {
    const app = renderApp();
    await waitFor(() => expect(app.subscriptions).toContain('tray-action-settings'));
    app.emit('tray-action-settings');
    await waitFor(() => expect(screen.getByRole('heading', { name: '設定' })).toBeTruthy());
    app.emit('tray-action-today');
    const dialog = await screen.findByRole('dialog', { name: 'フォルダ名の入力' });
    expect(dialog).toBeTruthy();
    expect(screen.getByRole('heading', { name: '設定' })).toBeTruthy();
  });
});

describe('the folder-name dialog', () => {
  it('takes the focus and enables 実行 only for a name that is not blank', async () => {
    const user = userEvent.setup();
    const app = renderApp({ organize_today_files: 2 });
    await fireEvent.click(screen.getByRole('button', { name: '今日のファイルを整理' }));
    const field = screen.getByPlaceholderText('例: 会議資料');
    expect(document.activeElement).toBe(field);
    const run = screen.getByRole('button', { name: '実行' }) as HTMLButtonElement;
    expect(run.disabled).toBe(true);
    await user.type(field, '   ');
    expect(run.disabled).toBe(true);
    await user.keyboard('{Enter}');
    expect(app.backend.commands()).toEqual([]);
    await user.type(field, 'a');
    expect(run.disabled).toBe(false);
    await user.keyboard('{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(app.backend.callsOf('organize_today_files')[0]?.args.folderName).toBe('a');
  });
});

describe('the preview dialog', () => {
  it('shows the rows in order under its title and runs on 実行する', async () => {
    const app = renderApp({
      get_organization_preview: [
        { filename: 'a.pdf', target_dir: '◇PDF' },
        { filename: 'b.txt', target_dir: '◇TXT' },
        { filename: 'c', target_dir: '◇NO_EXTENSION' },
      ],
      organize_files: 3,
    });
    await fireEvent.click(screen.getByRole('button', { name: '拡張子ごとに整理' }));
    const dialog = await screen.findByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' });
    expect(within(dialog).getByText('以下の移動が実行されます')).toBeTruthy();
    // How many moves it lists, beside its title.
    expect(dialog.querySelector('.head')?.textContent?.replace(/\s+/g, ' ').trim()).toBe(
      '拡張子ごとに整理 のプレビュー 3 件 以下の移動が実行されます',
    );
    const rows = within(dialog)
      .getAllByRole('listitem')
      .map((row) => [row.querySelector('.from')?.textContent, row.querySelector('.to')?.textContent]);
    expect(rows).toEqual([
      ['a.pdf', '◇PDF'],
      ['b.txt', '◇TXT'],
      ['c', '◇NO_EXTENSION'],
    ]);
    await fireEvent.click(within(dialog).getByRole('button', { name: '実行する' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('3 個のファイルを整理しました。'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(app.backend.callsOf('organize_files')).toHaveLength(1);
    expect(screen.getByText('3 個のファイルを整理しました。', { selector: '.msg' })).toBeTruthy();
  });

  it('draws a window of a 20,000-row preview, and the last row once scrolled to the end', async () => {
    const count = 20_000;
    const records = Array.from({ length: count }, (_, i) => ({ filename: `file-${i}.pdf`, target_dir: '◇PDF' }));
    renderApp({ get_organization_preview: records });
    await fireEvent.click(screen.getByRole('button', { name: '拡張子ごとに整理' }));
    const dialog = await screen.findByRole('dialog');
    const list = within(dialog).getByRole('list');
    const drawn = () => within(list).queryAllByRole('listitem');
    const texts = () => drawn().map((row) => row.querySelector('.from')?.textContent);

    expect(drawn().length).toBeGreaterThan(5);
    expect(drawn().length).toBeLessThan(60);
    // The count is of every row, not of those drawn.
    expect(within(dialog).getByText('20,000 件')).toBeTruthy();
    expect(texts()[0]).toBe('file-0.pdf');
    expect(drawn()[0]?.getAttribute('aria-setsize')).toBe(String(count));
    // Empty items stand in for the rows not drawn, with the rows' gaps between all items.
    const fullHeight = previewListHeight(count);
    const contentHeight = () =>
      PREVIEW_LIST_PADDING +
      [...list.children]
        .map((item) =>
          item.classList.contains('spacer')
            ? Number.parseFloat((item as HTMLElement).style.height)
            : PREVIEW_ROW_HEIGHT,
        )
        .reduce((sum, height, i) => sum + height + (i > 0 ? PREVIEW_ROW_GAP : 0), 0) +
      PREVIEW_LIST_PADDING;
    expect(list.children).toHaveLength(drawn().length + 1);
    expect(contentHeight()).toBe(fullHeight);

    // jsdom lays nothing out: the scroll position is set by hand, as the scroll bar would.
    Object.defineProperty(list, 'scrollTop', { configurable: true, writable: true, value: fullHeight });
    await fireEvent.scroll(list);
    await waitFor(() => expect(texts().at(-1)).toBe(`file-${count - 1}.pdf`));
    expect(drawn().length).toBeLessThan(60);
    expect(texts()).not.toContain('file-0.pdf');
    expect(drawn().at(-1)?.getAttribute('aria-posinset')).toBe(String(count));
    expect(list.lastElementChild).toBe(drawn().at(-1));
    expect(contentHeight()).toBe(fullHeight);
  });
});

describe('while a command runs', () => {
  it('shows 中止, which asks the program to stop, and disables only the actions that start work', async () => {
    let finish!: (count: number) => void;
    const app = renderApp({ undo_last_operation: new Promise<number>((resolve) => (finish = resolve)) });
    const user = userEvent.setup();
    const actions = () => within(screen.getByRole('navigation')).getAllByRole('button');
    expect(screen.queryByRole('button', { name: '中止' })).toBeNull();

    await user.click(screen.getByRole('button', { name: '元に戻す' }));
    expect(screen.getByRole('status').textContent).toBe('元に戻しています...');
    const disabled = (button: HTMLElement) => button.getAttribute('aria-disabled') === 'true';
    expect(actions().every(disabled)).toBe(true);
    // A click on one of them starts nothing more.
    await user.click(screen.getByRole('button', { name: '重複ファイルを削除' }));
    expect(app.backend.callsOf('dialog:ask')).toHaveLength(0);
    // The settings and the theme still answer.
    expect((screen.getByRole('button', { name: '設定' }) as HTMLButtonElement).disabled).toBe(false);
    const theme = screen.getByRole('button', { name: '外観モードの切り替え' });
    const before = app.settings.colorMode.value;
    await user.click(theme);
    expect(app.settings.colorMode.value).not.toBe(before);

    await user.click(screen.getByRole('button', { name: '中止' }));
    expect(app.backend.callsOf('run:stop')).toHaveLength(1);
    app.emit('run:stopped', { command: 'undo_last_operation' });
    finish(3);
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toBe(
        '中止しました。3 件の変更を元に戻しました。残りはもう一度「元に戻す」で戻せます。',
      ),
    );
    expect(screen.queryByRole('button', { name: '中止' })).toBeNull();
    expect(actions().some(disabled)).toBe(false);
  });

  it('shows the figures the program reports once the command has run 300 ms', async () => {
    let finish!: (count: number) => void;
    const app = renderApp({ undo_last_operation: new Promise<number>((resolve) => (finish = resolve)) });
    await userEvent.setup().click(screen.getByRole('button', { name: '元に戻す' }));
    app.emit('run:progress', { command: 'undo_last_operation', done: 12345, total: 150000 });
    expect(screen.getByRole('status').textContent).toBe('元に戻しています...');
    // The bar comes with the figures.
    expect(screen.queryByRole('progressbar')).toBeNull();
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('元に戻しています... 12,345 / 150,000'));
    const bar = screen.getByRole('progressbar');
    expect([bar.getAttribute('aria-valuenow'), bar.getAttribute('aria-valuemax')]).toEqual(['12345', '150000']);
    app.emit('run:progress', { command: 'undo_last_operation', done: 150000, total: 150000 });
    await waitFor(() => expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('150000'));
    finish(150000);
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('150,000 件の変更を元に戻しました。'));
    expect(screen.queryByRole('progressbar')).toBeNull();
  });
});
