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
      answers: { delete_duplicate_files: [{ ok: true, value: 2, held: true }] },
    });
    await settled(page);
    const before = await blockTops(page);
    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    const stop = page.getByRole('button', { name: '中止' });
    await stop.waitFor();
    expect(await blockTops(page)).toEqual(before);
    await page.evaluate(() => window.fakeTidex.release('delete_duplicate_files'));
    await status(page).filter({ hasText: '2 個の重複ファイルを削除しました。' }).waitFor();
    expect(await stop.count()).toBe(0);
    expect(await blockTops(page)).toEqual(before);
  });
});
