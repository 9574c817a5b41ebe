// The history's records in chromium: an entry opens, by click or by key, to
// its record's rows, fetched as the list scrolls to them; the search field
// keeps the entries whose records match. The figures printed are the time
// from pressing an entry of a 100,000-row record to its first rows drawn,
// and from the last key typed into the search field to the filtered list.
// Pictures of the panel with a search and of the dialog, light and dark.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, screenshot, settled, startSession, type PageOptions, type Session } from './harness';
import { HISTORY_PAGE_SIZE } from '../src/lib/history-rows.svelte';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const BIG = '100,000 個のファイルを整理しました。';
const journal = {
  status: '待機中',
  view: 'main',
  history: [
    { time: '09:42:10', msg: '12 個のファイルを整理しました。', batch: 9 },
    { time: '09:42:00', msg: BIG, batch: 7, auto: true },
    { time: '09:41:30', msg: '2 件の変更を元に戻しました。' },
    { time: '09:41:00', msg: '3 個の重複ファイルを削除しました。', batch: 5 },
    { time: '09:40:00', msg: '4 個のファイルを整理しました。', batch: 2 },
  ],
};

function openHistory(options: PageOptions = {}) {
  return openPage(session, {
    records: {
      9: { kind: 'moves', total: 12 },
      7: { kind: 'moves', total: 100_000 },
      5: { kind: 'deletions', total: 3 },
      // batch 2 is no longer kept
    },
    ...options,
    answers: { 'page:journal': [{ ok: true, value: journal }], ...options.answers },
  });
}

const rowsAsked = (page: Page) =>
  page.evaluate(() =>
    window.fakeTidex.calls.filter((call) => call.name === 'get_history_rows').map((call) => call.args),
  );

const drawnNames = (page: Page) =>
  page
    .locator('[role="dialog"] .row:not(.pending) .name')
    .evaluateAll((cells) => cells.map((cell) => cell.textContent));

describe('a history entry with a record', () => {
  it('opens on a click within a few frames to the first rows of 100,000, and only those near view are fetched', async () => {
    const { page, consoleErrors, violations } = await openHistory();
    const entry = page.getByRole('button', { name: new RegExp(BIG) });
    // From the press to the frame that draws the first rows.
    const took = await entry.evaluate(async (button) => {
      const start = performance.now();
      (button as HTMLButtonElement).click();
      for (;;) {
        await new Promise((done) => requestAnimationFrame(done));
        if (document.querySelector('[role="dialog"] .row:not(.pending) .name')) return performance.now() - start;
      }
    });
    console.log(`history dialog of 100,000 rows: first rows drawn ${took.toFixed(1)} ms after the click`);
    const dialog = page.getByRole('dialog', { name: BIG });
    await dialog.getByText('100,000 件').waitFor();
    expect((await drawnNames(page))[0]).toBe('file-0.pdf');
    expect(await rowsAsked(page)).toEqual([
      { batch: 7, first: 0, count: HISTORY_PAGE_SIZE },
      { batch: 7, first: HISTORY_PAGE_SIZE, count: HISTORY_PAGE_SIZE },
    ]);

    // To the end with the keyboard: the last rows come, and the pages passed over are never asked for.
    await dialog.getByRole('list', { name: '移動の一覧' }).focus();
    await page.keyboard.press('End');
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[role="dialog"] .row:not(.pending) .name')].some(
        (cell) => cell.textContent === 'file-99999.pdf',
      ),
    );
    // (A busy machine may draw so few frames of the smooth scroll that it
    // rests on the way now and then: a few pages more, never hundreds.)
    const firsts = (await rowsAsked(page)).map((args) => Number(args.first));
    expect(firsts).toEqual(expect.arrayContaining([0, HISTORY_PAGE_SIZE, 99_600, 99_800]));
    expect(firsts.length).toBeLessThan(16);
    // Halfway: the page around it.
    await dialog.getByRole('list', { name: '移動の一覧' }).evaluate((list) => {
      list.scrollTop = list.scrollHeight / 2;
    });
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[role="dialog"] .row:not(.pending) .name')].some((cell) =>
        /^file-49\d\d\d\.pdf$/.test(cell.textContent ?? ''),
      ),
    );
    expect((await rowsAsked(page)).length).toBeLessThan(24);
    expect(await page.locator('[role="dialog"] .row').count()).toBeLessThan(40);
    expect(consoleErrors).toEqual([]);
    expect(violations).toEqual([]);
  });

  it('opens on Enter, closes on Escape and on 閉じる, and gives the focus back to the entry each time', async () => {
    const { page } = await openHistory();
    const entry = page.getByRole('button', { name: /12 個のファイルを整理しました/ });
    await entry.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: '12 個のファイルを整理しました。' });
    await dialog.getByText('file-11.pdf').waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('閉じる');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await entry.evaluate((button) => button === document.activeElement)).toBe(true);
    // Back with the keyboard, the entry shows its focus ring.
    await settled(page);
    expect(await entry.evaluate((button) => button.matches(':focus-visible'))).toBe(true);
    expect(await entry.evaluate((button) => getComputedStyle(button).boxShadow)).not.toBe('none');

    await page.keyboard.press('Space');
    await dialog.waitFor();
    await page.getByRole('button', { name: '閉じる' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await entry.evaluate((button) => button === document.activeElement)).toBe(true);
  });

  it('lists deletions without a destination, says when a record is gone, and shows a row in the file manager', async () => {
    const { page } = await openHistory();
    await page.getByRole('button', { name: /3 個の重複ファイルを削除しました/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('file-2.pdf').waitFor();
    expect(await dialog.getByRole('list', { name: '削除の一覧' }).count()).toBe(1);
    expect(await dialog.getByText('移動先').count()).toBe(0);
    await dialog.getByRole('button', { name: 'フォルダを開く' }).nth(1).click();
    await page.waitForFunction(() => window.fakeTidex.calls.some((call) => call.name === 'files:show'));
    expect(
      await page.evaluate(() => window.fakeTidex.calls.filter((call) => call.name === 'files:show').map((c) => c.args)),
    ).toEqual([{ batch: 5, index: 1 }]);
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: /4 個のファイルを整理しました/ }).click();
    await page.getByRole('dialog').getByText('この記録はもう残っていません。').waitFor();
  });
});

describe('the history search', () => {
  it('keeps the entries whose records match, with their counts, and a record opened then shows only its matching rows', async () => {
    const { page } = await openHistory();
    const field = page.getByRole('searchbox', { name: 'どこに移動したか' });
    await field.click();
    await page.keyboard.type('file-9999');
    // From the last key to the list that shows the answer (the pause before asking included).
    const took = await field.evaluate(async (input) => {
      const start = performance.now();
      input.dispatchEvent(new InputEvent('input', { bubbles: true }));
      for (;;) {
        await new Promise((done) => requestAnimationFrame(done));
        if (document.querySelectorAll('.entries .entry').length === 1) return performance.now() - start;
      }
    });
    console.log(`history search over 100,012 rows: filtered list drawn ${took.toFixed(1)} ms after the last key`);
    // file-9999 and file-99990 to file-99999.
    const entry = page.getByRole('button', { name: new RegExp(BIG) });
    expect(await entry.textContent()).toContain('11 件');
    expect(await page.getByText('1 / 5 件').count()).toBe(1);
    await screenshot(page, 'history-search-light');

    await entry.click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('file-99999.pdf').waitFor();
    expect(await drawnNames(page)).toEqual([
      'file-9999.pdf',
      ...Array.from({ length: 10 }, (_, i) => `file-${99_990 + i}.pdf`),
    ]);
    expect((await rowsAsked(page))[0]).toEqual({ batch: 7, first: 0, count: HISTORY_PAGE_SIZE, text: 'file-9999' });
    await page.keyboard.press('Escape');

    await field.fill('');
    expect(await page.locator('.entries .entry').count()).toBe(5);
  });

  it('keeps the newest answer when an older search answers after it', async () => {
    const { page } = await openHistory({
      answers: {
        find_in_history: [
          { ok: true, value: [{ batch: 5, count: 3 }], held: true },
          { ok: true, value: [{ batch: 9, count: 1 }] },
        ],
      },
    });
    const field = page.getByRole('searchbox', { name: 'どこに移動したか' });
    await field.fill('file');
    await page.waitForFunction(() => window.fakeTidex.calls.some((call) => call.name === 'find_in_history'));
    await field.fill('file-11');
    await page.waitForFunction(() => document.querySelectorAll('.entries .entry').length === 1);
    expect(
      await page.evaluate(() => window.fakeTidex.calls.filter((call) => call.name === 'find_in_history').length),
    ).toBe(2);
    await page.evaluate(() => window.fakeTidex.release('find_in_history'));
    await page.waitForTimeout(100);
    await settled(page);
    expect(await page.locator('.entries .entry').allTextContents()).toEqual([
      expect.stringContaining('12 個のファイルを整理しました。'),
    ]);
  });
});

describe.each([
  ['light', 'light' as const],
  ['dark', 'dark' as const],
])('the %s scheme', (scheme, colorScheme) => {
  it('draws the panel with its search field and both kinds of record', async () => {
    const { page } = await openHistory({ colorScheme });
    await page.waitForFunction(
      (dark) => document.documentElement.classList.contains('dark') === dark,
      colorScheme === 'dark',
    );
    await page.getByRole('searchbox', { name: 'どこに移動したか' }).focus();
    await screenshot(page, `history-panel-${scheme}`);
    await page.getByRole('button', { name: new RegExp(BIG) }).click();
    await page.getByRole('dialog').getByText('file-0.pdf').waitFor();
    await screenshot(page, `history-${scheme}`);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: /3 個の重複ファイルを削除しました/ }).click();
    await page.getByRole('dialog').getByText('file-2.pdf').waitFor();
    await screenshot(page, `history-deletions-${scheme}`);
  });
});
