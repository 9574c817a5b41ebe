// What the page shows of its work: the layout while a command runs, errors,
// the undo button's state and readable colours.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, settled, startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const status = (page: Page) => page.getByRole('status');

/** The top edge of every block of the main view, and of the card. */
function blockTops(page: Page): Promise<number[]> {
  return page.evaluate(() =>
    ['.card', '.header', '.body', '.footer', '.status'].map(
      (selector) => document.querySelector(selector)?.getBoundingClientRect().top ?? -1,
    ),
  );
}

describe('the layout while a command runs', () => {
  it('keeps every block in its place while 中止 shows', async () => {
    const { page } = await openPage(session, {
      answers: {
        get_duplicate_preview: [
          { ok: true, value: [{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }] },
        ],
        delete_duplicate_files: [{ ok: true, value: 2, held: true }],
      },
    });
    await settled(page);
    const before = await blockTops(page);
    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    await page.getByRole('button', { name: '削除する' }).click();
    const stop = page.getByRole('button', { name: '中止' });
    await stop.waitFor();
    expect(await blockTops(page)).toEqual(before);
    await page.evaluate(() => window.fakeTidex.release('delete_duplicate_files'));
    await status(page).filter({ hasText: '2 個の重複ファイルを削除しました。' }).waitFor();
    expect(await stop.count()).toBe(0);
    expect(await blockTops(page)).toEqual(before);
  });
});

/** The contrast ratio of two colours as getComputedStyle writes them (rgb or rgba, alpha ignored). */
function contrast(first: string, second: string): number {
  const luminance = (color: string): number => {
    const [r, g, b] = (color.match(/[\d.]+/g) ?? []).slice(0, 3).map((part) => {
      const value = Number(part) / 255;
      return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * (r ?? 0) + 0.7152 * (g ?? 0) + 0.0722 * (b ?? 0);
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return ((light ?? 0) + 0.05) / ((dark ?? 0) + 0.05);
}

describe('a custom colour', () => {
  it.each([
    // colour, scheme, the text colour expected on it
    ['#ffff00', 'light', 'rgb(2, 6, 23)'],
    ['#ffff00', 'dark', 'rgb(2, 6, 23)'],
    ['#ff8800', 'light', 'rgb(2, 6, 23)'],
    ['#22d3ee', 'dark', 'rgb(2, 6, 23)'],
    ['#0055aa', 'light', 'rgb(255, 255, 255)'],
    ['#1e3a8a', 'dark', 'rgb(255, 255, 255)'],
    ['#777777', 'light', 'rgb(2, 6, 23)'],
  ] as const)('%s in the %s scheme keeps the primary buttons readable', async (color, scheme, expected) => {
    const { page } = await openPage(session, {
      colorScheme: scheme,
      storage: { tidex_theme: '"theme-custom"', tidex_custom_color: JSON.stringify(color) },
    });
    await settled(page);
    const primary = page.getByRole('button', { name: '拡張子ごとに整理' });
    const [background, text] = await primary.evaluate((element) => [
      getComputedStyle(element).backgroundColor,
      getComputedStyle(element).color,
    ]);
    expect(text).toBe(expected);
    expect(contrast(background ?? '', text ?? '')).toBeGreaterThanOrEqual(4.5);
    // The settings view's 追加 and the preview's 実行する take the same text colour.
    await page.getByTitle('設定').click();
    expect(
      await page
        .getByRole('button', { name: '追加', exact: true })
        .evaluate((element) => getComputedStyle(element).color),
    ).toBe(expected);
  });

  it('leaves the palettes as they are', async () => {
    const { page } = await openPage(session, { storage: { tidex_theme: '"theme-amber"' } });
    await settled(page);
    const text = await page
      .getByRole('button', { name: '拡張子ごとに整理' })
      .evaluate((element) => getComputedStyle(element).color);
    expect(text).toBe('rgb(255, 255, 255)');
  });
});

describe('an error in the status line', () => {
  it('is drawn in the destructive colour with an icon and announced, a success not', async () => {
    const { page } = await openPage(session, {
      answers: {
        organize_files: [{ ok: false, value: '無効な引数です (os error 22)' }],
        get_organization_preview: [{ ok: true, value: [{ filename: 'a.pdf', target_dir: 'a/bPDF' }] }],
        get_recycle_bin_size: [{ ok: true, value: { items: 1, bytes: 1 } }],
        empty_recycle_bin: [{ ok: true, value: 1 }],
      },
    });
    const line = page.locator('.footer .status');
    const look = () =>
      line.evaluate((element) => ({
        color: getComputedStyle(element).color,
        icons: element.querySelectorAll('svg').length,
      }));
    const grey = await look();
    expect(grey.icons).toBe(0);
    expect(await page.getByRole('alert').count()).toBe(0);

    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('button', { name: '実行する' }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toBe('エラー: 無効な引数です (os error 22)');
    expect(await status(page).textContent()).toBe('エラー: 無効な引数です (os error 22)');
    await settled(page);
    expect(await look()).toEqual({ color: 'rgb(225, 29, 72)', icons: 1 });

    // The next success is grey again, and no longer an alert.
    await page.getByRole('button', { name: 'ゴミ箱を空にする' }).click();
    await status(page).filter({ hasText: 'ごみ箱を空にしました (1 B)。' }).waitFor();
    await settled(page);
    expect(await look()).toEqual(grey);
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('元に戻す', () => {
  const sentCommands = (page: Page) =>
    page.evaluate(() => window.fakeTidex.calls.map((call) => call.name).filter((name) => !name.includes(':')));

  it('is disabled, saying why, while the history holds nothing to undo', async () => {
    const { page } = await openPage(session, { undoable: false });
    const button = page.getByRole('button', { name: '元に戻す' });
    expect(await button.getAttribute('aria-disabled')).toBe('true');
    expect(await button.getAttribute('title')).toBe('元に戻す操作はありません');
    // Clicked all the same (Playwright itself waits for an enabled button).
    await button.click({ force: true });
    await page.mouse.click(600, 300, { button: 'right' });
    const item = page.getByRole('menuitem', { name: '元に戻す' });
    expect(await item.getAttribute('aria-disabled')).toBe('true');
    expect(await item.getAttribute('title')).toBe('元に戻す操作はありません');
    await item.click({ force: true });
    expect(await sentCommands(page)).toEqual([]);
    expect(await page.evaluate(() => window.fakeTidex.calls.some((call) => call.name === 'dialog:message'))).toBe(
      false,
    );
    expect(await status(page).textContent()).toBe('待機中');
  });

  it('follows what the program says of its history', async () => {
    const { page } = await openPage(session, {
      undoable: false,
      answers: { undo_last_operation: [{ ok: true, value: 3 }] },
    });
    const button = page.getByRole('button', { name: '元に戻す' });
    await page.evaluate(() => window.fakeTidex.emit('history:undoable', true));
    await page.waitForFunction(() =>
      [...document.querySelectorAll('button')].some(
        (element) => element.textContent?.trim() === '元に戻す' && !element.hasAttribute('aria-disabled'),
      ),
    );
    expect(await button.getAttribute('title')).toBeNull();
    await button.click();
    await status(page).filter({ hasText: '3 件の変更を元に戻しました。' }).waitFor();
    expect(await sentCommands(page)).toEqual(['undo_last_operation']);
    await page.evaluate(() => window.fakeTidex.emit('history:undoable', false));
    await page.waitForFunction(() =>
      [...document.querySelectorAll('button')].some(
        (element) => element.textContent?.trim() === '元に戻す' && element.getAttribute('aria-disabled') === 'true',
      ),
    );
    // The focus stays on the button.
    expect(await button.evaluate((element) => element === document.activeElement)).toBe(true);
  });
});
