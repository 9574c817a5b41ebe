// Journeys through the built page in chromium, against the fake backend.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, settled, startSession, type Session } from './harness';
import type { FakeCall } from './fake-backend';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const calls = (page: Page): Promise<FakeCall[]> => page.evaluate(() => window.fakeTidex.calls);
const commandsSent = async (page: Page): Promise<string[]> =>
  (await calls(page)).map((call) => call.name).filter((name) => !name.includes(':'));
const status = (page: Page) => page.getByRole('status');
const historyMessages = (page: Page) => page.locator('.entry .msg').allTextContents();
/** A computed style once the colour transitions have run their course. */
async function styleOf(page: Page, selector: string, property: 'backgroundColor' | 'color'): Promise<string> {
  await settled(page);
  return page
    .locator(selector)
    .first()
    .evaluate((element, name) => getComputedStyle(element)[name], property);
}
const backgroundOf = (page: Page, selector: string) => styleOf(page, selector, 'backgroundColor');

describe('organising by extension', () => {
  it('previews three moves, runs on 実行する and reports in status, history and notification', async () => {
    const { page, violations } = await openPage(session, {
      answers: {
        get_organization_preview: [
          {
            ok: true,
            value: [
              { filename: 'report.pdf', target_dir: '◇PDF' },
              { filename: 'memo.txt', target_dir: '◇TXT' },
              { filename: 'README', target_dir: '◇NO_EXTENSION' },
            ],
          },
        ],
        organize_files: [{ ok: true, value: 3 }],
      },
    });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    const dialog = page.getByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' });
    await dialog.waitFor();
    await expect(status(page).textContent()).resolves.toBe('プレビューを取得中...');
    expect(await dialog.locator('.from').allTextContents()).toEqual(['report.pdf', 'memo.txt', 'README']);
    expect(await dialog.locator('.to').allTextContents()).toEqual(['◇PDF', '◇TXT', '◇NO_EXTENSION']);
    // The destination is drawn in the theme's primary colour (Slate).
    expect(
      await dialog
        .locator('.to')
        .first()
        .evaluate((element) => getComputedStyle(element).color),
    ).toBe('rgb(71, 85, 105)');

    // The backdrop takes no clicks.
    await page.mouse.click(5, 5);
    expect(await dialog.isVisible()).toBe(true);

    await dialog.getByRole('button', { name: '実行する' }).click();
    await status(page).filter({ hasText: '3 個のファイルを整理しました。' }).waitFor();
    expect(await dialog.count()).toBe(0);
    expect(await historyMessages(page)).toEqual(['3 個のファイルを整理しました。']);
    expect(await page.locator('.entry .time').first().textContent()).toMatch(/^\d\d:\d\d:\d\d$/);
    expect(await page.getByText('1 件').count()).toBe(1);
    expect(await calls(page)).toContainEqual({
      name: 'notification:notify',
      args: { title: 'Tidex', body: '整理完了: 3 個のファイルを拡張子別に移動しました。' },
    });
    expect(await commandsSent(page)).toEqual(['get_organization_preview', 'organize_files']);
    expect((await calls(page)).find((call) => call.name === 'organize_files')?.args).toEqual({
      prefix: '◇',
      excluded: [],
    });
    expect(violations).toEqual([]);
  });

  it('sends nothing more when the preview is cancelled', async () => {
    const { page } = await openPage(session, {
      answers: { get_organization_preview: [{ ok: true, value: [{ filename: 'a.pdf', target_dir: '◇PDF' }] }] },
    });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('button', { name: 'キャンセル' }).click();
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await commandsSent(page)).toEqual(['get_organization_preview']);
  });
});

describe('deleting duplicates', () => {
  const copies = [
    { filename: 'photo (1).jpg', base: 'photo.jpg', size: 1536, same_content: true },
    { filename: 'dup (3).txt', base: 'dup.txt', size: 12, same_content: false },
    { filename: 'memo のコピー.txt', base: 'memo.txt', size: 150008, same_content: true },
  ];

  it('shows each copy with its base and size; one whose contents differ is marked and left unchecked', async () => {
    const { page, violations } = await openPage(session, {
      answers: {
        get_duplicate_preview: [{ ok: true, value: copies }],
        delete_duplicate_files: [{ ok: true, value: 2 }],
      },
    });
    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    const dialog = page.getByRole('dialog', { name: '重複ファイルを削除 のプレビュー' });
    await dialog.waitFor();
    expect(await dialog.locator('.message').textContent()).toBe(
      '重複ファイル（「〜のコピー」「〜 (1)」など）を削除しますか？\n※元のファイルが存在する場合のみ削除されます。',
    );
    expect(await dialog.locator('.name').allTextContents()).toEqual(copies.map((copy) => copy.filename));
    expect(await dialog.locator('.detail-text').allTextContents()).toEqual([
      '元: photo.jpg · 1.5 KB',
      '元: dup.txt · 12 B',
      '元: memo.txt · 146.49 KB',
    ]);
    expect(await dialog.locator('.differs-mark').allTextContents()).toEqual(['内容が異なります']);
    const boxes = dialog.getByRole('checkbox');
    expect(await Promise.all([0, 1, 2].map((i) => boxes.nth(i).isChecked()))).toEqual([true, false, true]);
    expect(await dialog.locator('.count').textContent()).toBe('2 / 3 件');
    // No question box: the dialog itself asks.
    expect((await calls(page)).filter((call) => call.name === 'dialog:ask')).toEqual([]);

    await dialog.getByRole('button', { name: '削除する' }).click();
    await status(page).filter({ hasText: '2 個の重複ファイルを削除しました。' }).waitFor();
    expect((await calls(page)).find((call) => call.name === 'delete_duplicate_files')?.args).toEqual({
      excluded: [],
      only: ['photo (1).jpg', 'memo のコピー.txt'],
    });
    expect(await historyMessages(page)).toEqual(['2 個の重複ファイルを削除しました。']);
    expect(violations).toEqual([]);
  });

  it('deletes what the user checks, and nothing while nothing is checked', async () => {
    const { page } = await openPage(session, {
      answers: {
        get_duplicate_preview: [{ ok: true, value: copies }],
        delete_duplicate_files: [{ ok: true, value: 1 }],
      },
    });
    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    const boxes = dialog.getByRole('checkbox');
    await boxes.nth(0).click();
    await dialog.getByText('memo のコピー.txt').click(); // the row's label toggles it too
    const execute = dialog.getByRole('button', { name: '削除する' });
    expect(await execute.isDisabled()).toBe(true);
    await boxes.nth(1).press('Space');
    expect(await execute.isDisabled()).toBe(false);
    await execute.click();
    await status(page).filter({ hasText: '1 個の重複ファイルを削除しました。' }).waitFor();
    expect((await calls(page)).find((call) => call.name === 'delete_duplicate_files')?.args).toEqual({
      excluded: [],
      only: ['dup (3).txt'],
    });
  });

  it('says so when there are no duplicates', async () => {
    const { page } = await openPage(session, { answers: { get_duplicate_preview: [{ ok: true, value: [] }] } });
    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    await expect
      .poll(async () => (await calls(page)).find((call) => call.name === 'dialog:message')?.args)
      .toEqual({ title: 'Tidex', message: '重複ファイルはありません。', kind: 'info' });
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(await commandsSent(page)).toEqual(['get_duplicate_preview']);
  });
});

describe('deleting new folders', () => {
  it('shows the empty new folders, all checked, and deletes the checked ones', async () => {
    const { page, violations } = await openPage(session, {
      answers: {
        get_new_folder_preview: [
          { ok: true, value: [{ filename: '新しいフォルダー' }, { filename: '新しいフォルダー (2)' }] },
        ],
        delete_new_folders: [{ ok: true, value: 1 }],
      },
    });
    await page.getByRole('button', { name: '一括削除' }).click();
    const dialog = page.getByRole('dialog', { name: '新しいフォルダーを削除 のプレビュー' });
    await dialog.waitFor();
    expect(await dialog.locator('.name').allTextContents()).toEqual(['新しいフォルダー', '新しいフォルダー (2)']);
    const boxes = dialog.getByRole('checkbox');
    expect(await Promise.all([0, 1].map((i) => boxes.nth(i).isChecked()))).toEqual([true, true]);
    await boxes.nth(1).click();
    await dialog.getByRole('button', { name: '削除する' }).click();
    await status(page).filter({ hasText: '1 個のフォルダを削除しました。' }).waitFor();
    expect((await calls(page)).find((call) => call.name === 'delete_new_folders')?.args).toEqual({
      excluded: [],
      only: ['新しいフォルダー'],
    });
    expect(violations).toEqual([]);
  });

  it('says so when there is nothing to delete', async () => {
    const { page } = await openPage(session, { answers: { get_new_folder_preview: [{ ok: true, value: [] }] } });
    await page.getByRole('button', { name: '一括削除' }).click();
    await expect
      .poll(async () => (await calls(page)).find((call) => call.name === 'dialog:message')?.args?.message)
      .toBe('削除する「新しいフォルダー」はありません。');
    expect(await commandsSent(page)).toEqual(['get_new_folder_preview']);
  });
});

describe('emptying the trash', () => {
  it('asks with what the trash holds, or says that it is empty', async () => {
    const { page } = await openPage(session, {
      answers: {
        get_recycle_bin_size: [
          { ok: true, value: { items: 1234, bytes: 1048576 } },
          { ok: true, value: { items: 0, bytes: 0 } },
        ],
        empty_recycle_bin: [{ ok: true, value: 1048576 }],
      },
    });
    await page.getByRole('button', { name: 'ゴミ箱を空にする' }).click();
    await status(page).filter({ hasText: 'ごみ箱を空にしました (1 MB)。' }).waitFor();
    expect((await calls(page)).find((call) => call.name === 'dialog:ask')?.args.message).toBe(
      'ごみ箱を完全に空にしますか？\n1,234 項目、1 MB',
    );
    await page.getByRole('button', { name: 'ゴミ箱を空にする' }).click();
    await expect
      .poll(async () => (await calls(page)).find((call) => call.name === 'dialog:message')?.args?.message)
      .toBe('ごみ箱は空です。');
    expect(await commandsSent(page)).toEqual(['get_recycle_bin_size', 'empty_recycle_bin', 'get_recycle_bin_size']);
  });
});

describe('a cancelled preview', () => {
  it('puts back the status line that stood before it', async () => {
    const { page } = await openPage(session, {
      answers: {
        undo_last_operation: [{ ok: true, value: 2 }],
        get_organization_preview: [{ ok: true, value: [{ filename: 'a.pdf', target_dir: '◇PDF' }] }],
      },
    });
    await page.getByRole('button', { name: '元に戻す' }).click();
    await status(page).filter({ hasText: '2 件の変更を元に戻しました。' }).waitFor();
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    expect(await status(page).textContent()).toBe('プレビューを取得中...');
    await dialog.getByRole('button', { name: 'キャンセル' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await status(page).textContent()).toBe('2 件の変更を元に戻しました。');
    expect(await commandsSent(page)).toEqual(['undo_last_operation', 'get_organization_preview']);
  });
});

describe("today's files", () => {
  it('sends nothing for a blank name and the trimmed name otherwise', async () => {
    const { page } = await openPage(session, { answers: { organize_today_files: [{ ok: true, value: 0 }] } });
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    const dialog = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    const field = dialog.getByPlaceholder('例: 会議資料');
    const run = dialog.getByRole('button', { name: '実行', exact: true });
    expect(await field.evaluate((element) => element === document.activeElement)).toBe(true);

    await field.fill('   ');
    expect(await run.isDisabled()).toBe(true);
    expect(await run.evaluate((element) => getComputedStyle(element).opacity)).toBe('0.5');
    await field.press('Enter');
    expect(await commandsSent(page)).toEqual([]);

    await field.fill('  会議資料  ');
    expect(await run.isEnabled()).toBe(true);
    await run.click();
    await status(page).filter({ hasText: 'フォルダのみ作成しました。' }).waitFor();
    expect(await dialog.count()).toBe(0);
    const sent = (await calls(page)).find((call) => call.name === 'organize_today_files');
    expect(sent?.args).toEqual({ todayPrefix: '▶', folderName: '会議資料', excluded: [] });
    expect(await historyMessages(page)).toEqual(['フォルダのみ作成しました。']);

    // Opened again, the field is empty.
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    expect(await dialog.getByPlaceholder('例: 会議資料').inputValue()).toBe('');
  });
});

describe("today's files with a name that cannot be a folder's", () => {
  it('says under the field what is wrong, sends nothing, and clears when the name is mended', async () => {
    const { page } = await openPage(session, { answers: { organize_today_files: [{ ok: true, value: 2 }] } });
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    const dialog = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    const field = dialog.getByRole('textbox', { name: 'フォルダ名' });
    await field.fill('x/y');
    const alert = dialog.getByRole('alert');
    expect(await alert.textContent()).toBe('「/」はフォルダ名に使えません。');
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    expect(await field.evaluate((element) => element.getAttribute('aria-describedby'))).toBe(
      await alert.getAttribute('id'),
    );
    await dialog.getByRole('button', { name: '実行', exact: true }).click();
    await field.press('Enter');
    expect(await commandsSent(page)).toEqual([]);
    expect(await status(page).textContent()).toBe('エラー: 「/」はフォルダ名に使えません。');
    expect(await alert.isVisible()).toBe(true);

    await field.fill('x-y');
    expect(await alert.count()).toBe(0);
    expect(await field.getAttribute('aria-invalid')).toBe('false');
    await field.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await commandsSent(page)).toEqual(['organize_today_files']);
  });

  it("shows the program's refusal in the dialog, not only beneath its backdrop", async () => {
    const { page } = await openPage(session, {
      answers: { organize_today_files: [{ ok: false, value: 'File name too long (os error 36)' }] },
    });
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    const dialog = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    await dialog.getByRole('textbox', { name: 'フォルダ名' }).fill('長い名前');
    await dialog.getByRole('button', { name: '実行', exact: true }).click();
    const alert = dialog.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toBe('エラー: File name too long (os error 36)');
    expect(await status(page).textContent()).toBe('エラー: File name too long (os error 36)');
  });
});

describe('undo', () => {
  it('shows a failure in the status line and an error box, and adds no history', async () => {
    const { page } = await openPage(session, {
      answers: { undo_last_operation: [{ ok: false, value: '元に戻す操作がありません' }] },
    });
    await page.getByRole('button', { name: '元に戻す' }).click();
    await status(page).filter({ hasText: 'エラー: 元に戻す操作がありません' }).waitFor();
    expect((await calls(page)).find((call) => call.name === 'dialog:message')?.args).toEqual({
      title: 'Tidex',
      message: '元に戻す操作がありません',
      kind: 'error',
    });
    expect(await page.getByText('履歴はありません').isVisible()).toBe(true);
    expect(await calls(page)).not.toContainEqual(expect.objectContaining({ name: 'notification:notify' }));
  });
});

describe('the rules box', () => {
  it('brings a rule just added into view beneath the others, its name focused', async () => {
    const { page } = await openPage(session);
    await page.getByTitle('設定').click();
    await page.getByPlaceholder('例: VideoProject').fill('VideoProject');
    await page.getByPlaceholder('拡張子 (例: mp4, mov)').fill('mp4');
    await page.getByRole('button', { name: '追加', exact: true }).click();
    const name = page.getByRole('textbox', { name: 'ルール名', exact: true }).last();
    expect(await name.inputValue()).toBe('VideoProject');
    expect(await name.evaluate((element) => element === document.activeElement)).toBe(true);
    const [field, list] = await name.evaluate((element) => {
      const box = (part: Element) => {
        const { top, bottom } = part.getBoundingClientRect();
        return { top, bottom };
      };
      return [box(element), box(element.closest('.list') as Element)];
    });
    expect(field!.top).toBeGreaterThanOrEqual(list!.top);
    expect(field!.bottom).toBeLessThanOrEqual(list!.bottom);
    // The list is taller than its box: the first rule is out of view now.
    const first = await page
      .getByRole('textbox', { name: 'ルール名', exact: true })
      .first()
      .evaluate((element) => element.getBoundingClientRect().bottom);
    expect(first).toBeLessThan(list!.top);
  });
});

describe('the settings view', () => {
  it('adds a rule that the next classification sends, and recolours the page for a chosen theme', async () => {
    const { page } = await openPage(session, {
      answers: { get_classification_preview: [{ ok: true, value: [] }] },
    });
    await page.getByTitle('設定').click();
    await page.getByPlaceholder('例: VideoProject').fill('  VideoProject ');
    await page.getByPlaceholder('拡張子 (例: mp4, mov)').fill('MP4, Mov ,,');
    await page.getByPlaceholder('拡張子 (例: mp4, mov)').press('Enter');
    expect(await page.getByRole('textbox', { name: 'ルール名', exact: true }).last().inputValue()).toBe('VideoProject');
    expect(await page.getByRole('textbox', { name: '拡張子', exact: true }).last().inputValue()).toBe('mp4, mov');

    await page.locator('#theme').selectOption('theme-blue');
    const stored = await page.evaluate(() => ({
      theme: localStorage.getItem('tidex_theme'),
      custom: localStorage.getItem('tidex_custom_color'),
    }));
    expect(stored).toEqual({ theme: '"theme-blue"', custom: '""' });
    expect(await backgroundOf(page, '.add-button')).toBe('rgb(37, 99, 235)');
    expect(await page.getByTitle('カスタムカラー').inputValue()).toBe('#2563eb');

    await page.getByRole('button', { name: '戻る' }).click();
    expect(await backgroundOf(page, '.action.primary')).toBe('rgb(37, 99, 235)');
    await page.getByRole('button', { name: '内容で分類' }).click();
    await status(page).filter({ hasText: '分類不要' }).waitFor();
    const sent = (await calls(page)).find((call) => call.name === 'get_classification_preview');
    const rules = sent?.args.rules as { name: string; extensions: string[] }[];
    expect(rules).toHaveLength(9);
    expect(rules.at(-1)).toEqual({ name: 'VideoProject', extensions: ['mp4', 'mov'] });
    expect((await calls(page)).find((call) => call.name === 'dialog:message')?.args.message).toBe(
      '分類可能なフォルダは見つかりませんでした。',
    );

    // The settings survive a reload of the page.
    await page.reload();
    await status(page).filter({ hasText: '待機中' }).waitFor();
    expect(await backgroundOf(page, '.action.primary')).toBe('rgb(37, 99, 235)');
  });

  it('gives a picked colour to every primary element, with the hover at alpha 0xdd', async () => {
    const { page } = await openPage(session);
    await page.getByTitle('設定').click();
    await page.getByTitle('カスタムカラー').fill('#ff8800');
    expect(await page.locator('#theme').inputValue()).toBe('theme-custom');
    expect(await backgroundOf(page, '.add-button')).toBe('rgb(255, 136, 0)');
    await page.locator('.add-button').hover();
    await page.waitForFunction(
      () =>
        getComputedStyle(document.querySelector('.add-button') as Element).backgroundColor ===
        'rgba(255, 136, 0, 0.867)',
    );
  });
});

describe('light and dark', () => {
  it('follows the system while the mode is system, and steps through the modes with the header button', async () => {
    const { page } = await openPage(session, { colorScheme: 'dark' });
    const isDark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    expect(await backgroundOf(page, 'body')).toBe('rgb(9, 9, 11)');
    // Slate in the dark scheme: primary #94a3b8 with text #020617.
    expect(await backgroundOf(page, '.action.primary')).toBe('rgb(148, 163, 184)');
    expect(await styleOf(page, '.action.primary', 'color')).toBe('rgb(2, 6, 23)');

    await page.evaluate(() => window.fakeTidex.emit('appearance:color-scheme-changed', 'light'));
    expect(await isDark()).toBe(false);

    const button = page.getByTitle('外観モードの切り替え');
    await button.click(); // system → light
    await page.evaluate(() => window.fakeTidex.emit('appearance:color-scheme-changed', 'dark'));
    expect(await isDark()).toBe(false);
    await button.click(); // light → dark
    expect(await isDark()).toBe(true);
    await button.click(); // dark → system, which is dark now
    expect(await page.evaluate(() => localStorage.getItem('tidex_color_mode'))).toBe('"system"');
    expect(await isDark()).toBe(true);
  });

  it('takes a change made in another window of the page at once', async () => {
    const { page } = await openPage(session);
    const other = await page.context().newPage();
    await other.goto(session.server.url);
    await other.evaluate(() => localStorage.setItem('tidex_color_mode', '"dark"'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await other.close();
  });
});

describe('a tray action while a question is open', () => {
  it.each([
    ['answered No', false, ['get_recycle_bin_size', 'get_organization_preview']],
    ['answered Yes', true, ['get_recycle_bin_size', 'empty_recycle_bin', 'get_organization_preview']],
  ])('starts once the flow that asked has ended, %s', async (_case, yes, expected) => {
    const { page } = await openPage(session, {
      answers: {
        'dialog:ask': [{ ok: true, value: yes, held: true }],
        get_recycle_bin_size: [{ ok: true, value: { items: 1, bytes: 1 } }],
        empty_recycle_bin: [{ ok: true, value: 1 }],
        get_organization_preview: [{ ok: true, value: [{ filename: 'a.pdf', target_dir: '◇PDF' }] }],
      },
    });
    await page.getByRole('button', { name: 'ゴミ箱を空にする' }).click();
    await page.waitForFunction(() => window.fakeTidex.calls.some((call) => call.name === 'dialog:ask'));
    await page.evaluate(() => window.fakeTidex.emit('tray-action-organize', null));
    expect(await commandsSent(page)).toEqual(['get_recycle_bin_size']);
    await page.evaluate(() => window.fakeTidex.release('dialog:ask'));
    await page.getByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' }).waitFor();
    expect(await commandsSent(page)).toEqual(expected);
  });
});
