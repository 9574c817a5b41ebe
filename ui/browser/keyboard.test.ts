// The keyboard in the overlays: dialogs keep the focus inside and give it
// back; the context menu is walked with the arrow keys.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, settled, startSession, VIEWPORT, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

/** The focused element, by its accessible kind and name as far as a test needs them. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return 'nothing';
    const name = element.getAttribute('aria-label') ?? element.getAttribute('placeholder') ?? element.textContent;
    return `${element.getAttribute('role') ?? element.tagName.toLowerCase()} ${name?.trim()}`;
  });
}

async function tabs(page: Page, key: 'Tab' | 'Shift+Tab', count: number): Promise<string[]> {
  const seen: string[] = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    seen.push(await focused(page));
  }
  return seen;
}

const preview = {
  get_organization_preview: [{ ok: true, value: [{ filename: 'a.pdf', target_dir: '◇PDF' }] }],
  get_recycle_bin_size: [{ ok: true, value: { items: 1, bytes: 1 } }],
};

describe('the preview dialog', () => {
  it('takes the focus, keeps Tab inside, and gives the focus back to its button', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('dialog').waitFor();
    expect(await focused(page)).toBe('button 実行する');
    expect(await tabs(page, 'Tab', 4)).toEqual([
      'ul 移動の一覧',
      'button キャンセル',
      'button 実行する',
      'ul 移動の一覧',
    ]);
    expect(await tabs(page, 'Shift+Tab', 2)).toEqual(['button 実行する', 'button キャンセル']);

    // A click on the backdrop leaves nothing beneath within reach of Tab.
    await page.mouse.click(5, 5);
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement))).toBe(
      true,
    );

    await page.getByRole('button', { name: 'キャンセル' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('button 拡張子ごとに整理');
  });
});

describe('Escape and Enter in the dialogs', () => {
  const classifyPreview = {
    get_classification_preview: [{ ok: true, value: [{ folder_name: 'site', category: 'WebProject' }] }],
  };

  it.each([
    ['拡張子ごとに整理', '拡張子ごとに整理 のプレビュー', preview, 'organize_files'],
    ['内容で分類', 'フォルダを分類 のプレビュー', classifyPreview, 'classify_folders'],
  ])('a %s preview opens on 実行する, which Enter starts', async (button, heading, answers, command) => {
    const { page } = await openPage(session, { answers: { ...answers, [command]: [{ ok: true, value: 1 }] } });
    await page.getByRole('button', { name: button }).click();
    const dialog = page.getByRole('dialog', { name: heading });
    await dialog.waitFor();
    expect(await focused(page)).toBe('button 実行する');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction((name) => window.fakeTidex.calls.some((call) => call.name === name), command);
  });

  it('Escape closes the preview as キャンセル does, sending nothing and putting the status back', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    await page.getByRole('list', { name: '移動の一覧' }).focus();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.getByRole('status').textContent()).toBe('待機中');
    const sent = await page.evaluate(() => window.fakeTidex.calls.map((call) => call.name));
    expect(sent.filter((name) => !name.includes(':'))).toEqual(['get_organization_preview']);
  });

  it('Escape closes the folder-name dialog above the preview, and then the preview', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    const previewDialog = page.getByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' });
    await previewDialog.waitFor();
    await page.evaluate(() => window.fakeTidex.emit('tray-action-today', null));
    const today = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    await today.waitFor();
    await page.keyboard.type('会議');
    await page.keyboard.press('Escape');
    await today.waitFor({ state: 'detached' });
    expect(await previewDialog.isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await previewDialog.waitFor({ state: 'detached' });
    // Opened again, the name typed before is gone, as after キャンセル.
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    expect(await page.getByRole('textbox', { name: 'フォルダ名' }).inputValue()).toBe('');
  });
});

describe('the focus after a flow', () => {
  it.each([
    // how, the button, the keys pressed in its dialog, its command, the focus shown then, the focus while it runs
    ['a question box answered', 'ゴミ箱を空にする', [], 'empty_recycle_bin', 'button ゴミ箱を空にする', null],
    ['a preview run with Enter', '拡張子ごとに整理', ['Enter'], 'organize_files', 'button 拡張子ごとに整理', null],
    [
      'the folder-name dialog run with Enter',
      '今日のファイルを整理',
      ['KeyA', 'Enter'],
      'organize_today_files',
      'button 今日のファイルを整理',
      // The dialog stays open while its command runs.
      'input フォルダ名',
    ],
  ])(
    'returns to the button that started it, after %s and the work',
    async (_case, button, keys, command, shown, during) => {
      const { page } = await openPage(session, {
        answers: { ...preview, [command]: [{ ok: true, value: 1, held: true }] },
      });
      const opener = page.getByRole('button', { name: button });
      await opener.focus();
      await page.keyboard.press('Enter');
      for (const key of keys) {
        await page.waitForFunction(() => document.querySelector('[role="dialog"]') !== null);
        await page.keyboard.press(key);
      }
      await page.waitForFunction((name) => window.fakeTidex.calls.some((call) => call.name === name), command);
      await page.getByRole('button', { name: '中止' }).waitFor();
      expect(await focused(page)).toBe(during ?? shown);
      await page.evaluate((name) => window.fakeTidex.release(name), command);
      await page.getByRole('button', { name: '中止' }).waitFor({ state: 'detached' });
      expect(await focused(page)).toBe(shown);
    },
  );
});

describe('a page loaded again after it was let go', () => {
  it.each([
    [
      'an action button',
      'main',
      async (page: Page) => page.getByRole('button', { name: '内容で分類' }).focus(),
      'button 内容で分類',
    ],
    [
      'the second of two fields of one name',
      'settings',
      async (page: Page) => page.getByRole('textbox', { name: '拡張子', exact: true }).nth(1).focus(),
      'input 拡張子',
    ],
    [
      'the colour-mode button',
      'main',
      async (page: Page) => page.getByTitle('外観モードの切り替え').focus(),
      'button 外観モードの切り替え',
    ],
  ])('gives the focus back to %s', async (_case, view, focus, shown) => {
    const { page } = await openPage(session);
    if (view === 'settings') await page.getByTitle('設定').click();
    await focus(page);
    const expected = await page.evaluate(() => document.activeElement?.outerHTML);
    // What the program kept of the page, as the page last recorded it.
    await page.waitForFunction(() =>
      window.fakeTidex.calls.some((call) => call.name === 'page:record' && typeof call.args.focus === 'string'),
    );
    const record = await page.evaluate(
      () => window.fakeTidex.calls.filter((call) => call.name === 'page:record').at(-1)?.args,
    );
    expect(record?.view).toBe(view);

    // The journal the program gives back holds what was recorded, without `keep`.
    const journal: Record<string, unknown> = { ...record };
    delete journal.keep;
    const again = await openPage(session, {
      answers: { 'page:journal': [{ ok: true, value: journal }] },
      // The settings view shows no status line.
      initialStatus: view === 'settings' ? null : '待機中',
    });
    await again.page.waitForFunction(() => document.activeElement !== document.body);
    expect(await focused(again.page)).toBe(shown);
    expect(await again.page.evaluate(() => document.activeElement?.outerHTML)).toBe(expected);
  });

  it('keeps no focus that was lost within the page', async () => {
    const { page } = await openPage(session);
    await page.getByRole('button', { name: '内容で分類' }).focus();
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.waitForFunction(() => {
      const records = window.fakeTidex.calls.filter((call) => call.name === 'page:record');
      return records.length > 0 && records.at(-1)?.args.focus === undefined;
    });
  });
});

describe('the preview rows', () => {
  it('show the focus ring when reached with Tab, not when clicked into and scrolled with keys', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    const list = page.getByRole('list', { name: '移動の一覧' });
    await list.waitFor();
    const ring = () =>
      list.evaluate((element) => `${getComputedStyle(element).boxShadow} ${getComputedStyle(element).outlineStyle}`);
    await page.keyboard.press('Tab');
    expect(await focused(page)).toBe('ul 移動の一覧');
    expect(await ring()).toMatch(/inset.* none$/);
    await page.getByRole('button', { name: 'キャンセル' }).focus();
    await list.locator('.row').first().click();
    await page.keyboard.press('End');
    expect(await focused(page)).toBe('ul 移動の一覧');
    expect(await ring()).toBe('none none');
  });
});

describe('the folder-name dialog above the preview', () => {
  it('holds the focus itself, and hands it back to the preview when it closes', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('dialog').waitFor();
    await page.evaluate(() => window.fakeTidex.emit('tray-action-today', null));
    const today = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    await today.waitFor();
    expect(await focused(page)).toBe('input フォルダ名');
    // 実行 is disabled while the name is empty: Tab skips it, and never reaches the preview.
    expect(await tabs(page, 'Tab', 3)).toEqual(['button キャンセル', 'input フォルダ名', 'button キャンセル']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.type('会議');
    expect(await tabs(page, 'Tab', 3)).toEqual(['button キャンセル', 'button 実行', 'input フォルダ名']);

    await today.getByRole('button', { name: 'キャンセル' }).click();
    await today.waitFor({ state: 'detached' });
    expect(await focused(page)).toBe('button 実行する');
    expect(await tabs(page, 'Tab', 2)).toEqual(['ul 移動の一覧', 'button キャンセル']);
  });
});

describe('a preview that opens beneath the folder-name dialog', () => {
  it('leaves the focus in the folder-name field', async () => {
    const { page } = await openPage(session, { answers: preview });
    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    await page.keyboard.type('会議');
    await page.evaluate(() => window.fakeTidex.emit('tray-action-organize', null));
    await page.getByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' }).waitFor();
    expect(await focused(page)).toBe('input フォルダ名');
    expect(await tabs(page, 'Tab', 3)).toEqual(['button キャンセル', 'button 実行', 'input フォルダ名']);
  });
});

describe('the context menu', () => {
  it('is walked with the arrow keys, Home and End, and closed with Escape', async () => {
    const { page } = await openPage(session);
    await page.keyboard.press('Tab');
    const opener = await focused(page);
    expect(opener).toBe('button 外観モードの切り替え');
    await page.keyboard.press('Shift+F10');
    await page.getByRole('menu').waitFor();
    expect(await focused(page)).toBe('menuitem 一括削除');
    const walk: string[] = [];
    for (const key of ['ArrowDown', 'ArrowUp', 'ArrowUp', 'Home', 'End', 'ArrowDown']) {
      await page.keyboard.press(key);
      walk.push(await focused(page));
    }
    expect(walk).toEqual([
      'menuitem 拡張子ごとに整理',
      'menuitem 一括削除',
      'menuitem 設定',
      'menuitem 一括削除',
      'menuitem 設定',
      'menuitem 一括削除',
    ]);
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });
    expect(await focused(page)).toBe(opener);
  });

  it('starts the item chosen with Enter and closes', async () => {
    const { page } = await openPage(session);
    await page.mouse.click(300, 200, { button: 'right' });
    await page.getByRole('menu').waitFor();
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
    expect(await focused(page)).toBe('menuitem 今日のファイルを整理');
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'フォルダ名の入力' }).waitFor();
    expect(await page.getByRole('menu').count()).toBe(0);
    expect(await focused(page)).toBe('input フォルダ名');
  });

  it('opens afresh at a second right-click, the keyboard still working', async () => {
    const { page } = await openPage(session);
    await page.mouse.click(300, 200, { button: 'right' });
    await page.getByRole('menu').waitFor();
    await page.keyboard.press('ArrowDown');
    await page.mouse.click(500, 260, { button: 'right' });
    const menu = page.getByRole('menu');
    expect(await menu.evaluate((element: HTMLElement) => [element.offsetLeft, element.offsetTop])).toEqual([500, 260]);
    expect(await focused(page)).toBe('menuitem 一括削除');
    await page.keyboard.press('ArrowDown');
    expect(await focused(page)).toBe('menuitem 拡張子ごとに整理');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  });

  it.each([
    ['the bottom right corner', 1020, 575],
    ['the right edge', 1020, 100],
    ['the bottom edge', 100, 575],
  ])('opened near %s stays inside the window with every item', async (_place, x, y) => {
    const { page } = await openPage(session);
    await page.mouse.click(x, y, { button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    await settled(page);
    const boxes = await menu.evaluate((element) =>
      [element, ...element.querySelectorAll('[role="menuitem"]')].map((part) => {
        const box = part.getBoundingClientRect();
        return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
      }),
    );
    expect(boxes).toHaveLength(9);
    for (const box of boxes) {
      expect(box.left).toBeGreaterThanOrEqual(0);
      expect(box.top).toBeGreaterThanOrEqual(0);
      expect(box.right).toBeLessThanOrEqual(VIEWPORT.width);
      expect(box.bottom).toBeLessThanOrEqual(VIEWPORT.height);
    }
    // Its corner at the pointer: the menu lies wholly left of or above it where it was flipped.
    const [whole] = boxes;
    expect(whole!.right <= x || whole!.left === x).toBe(true);
    expect(whole!.bottom <= y || whole!.top === y).toBe(true);
    expect(await focused(page)).toBe('menuitem 一括削除');
  });
});
