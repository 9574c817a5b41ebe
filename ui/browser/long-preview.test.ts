// A preview of 20,000 rows in chromium: only a window of rows is drawn, and
// scrolling with the keyboard, the wheel and the scroll bar shows every part
// of the list exactly where the whole list would have it. Pictures of both
// ends in the light and the dark scheme.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { openPage, screenshot, settled, startSession, type Session } from './harness';
import { PREVIEW_ROW_HEIGHT, previewListHeight, previewRowTop } from '../src/lib/preview-geometry';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const COUNT = 20_000;
const LONG_NAME = '2026年度_第3四半期_営業会議_議事録_最終版_修正済み_配布用_確認済み';
const records = Array.from({ length: COUNT }, (_, i) => ({
  filename: i % 7 === 0 ? `${LONG_NAME}_${i}.docx` : `file-${i}.pdf`,
  target_dir: i % 7 === 0 ? '◇DOCX' : '◇PDF',
}));
const nameOf = (i: number) => records[i]?.filename;

/** Where the whole list, laid out row by row, has each row. */
const rowTop = previewRowTop;
const FULL_HEIGHT = previewListHeight(COUNT);

interface Drawn {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
  rows: { index: number; top: number; height: number; from: string }[];
}

/** The drawn rows with their places in the list's content, and the list's scroll state. */
async function drawn(list: Locator): Promise<Drawn> {
  await settled(list.page());
  return list.evaluate(async (element) => {
    // As the next painted frame shows it: a scroll position that has just
    // changed has its scroll event, and so its rows, with that frame.
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const box = element.getBoundingClientRect();
    const rows = [...element.querySelectorAll<HTMLElement>('.row')].map((row) => {
      const rect = row.getBoundingClientRect();
      return {
        index: Number(row.getAttribute('aria-posinset')) - 1,
        top: rect.top - box.top - element.clientTop + element.scrollTop,
        height: rect.height,
        from: row.querySelector('.from')?.textContent ?? '',
      };
    });
    return {
      scrollTop: element.scrollTop,
      scrollHeight: element.scrollHeight,
      clientHeight: element.clientHeight,
      rows,
    };
  });
}

/** Every row is where the whole list has it, and the visible part is covered by drawn rows. */
function expectWholeListLayout(state: Drawn): void {
  expect(state.scrollHeight).toBe(FULL_HEIGHT);
  expect(state.rows.length).toBeGreaterThan(0);
  expect(state.rows.length).toBeLessThan(40);
  for (const row of state.rows) {
    expect(row).toEqual({
      index: row.index,
      top: rowTop(row.index),
      height: PREVIEW_ROW_HEIGHT,
      from: nameOf(row.index),
    });
  }
  const first = state.rows[0]!;
  const last = state.rows.at(-1)!;
  expect(first.top).toBeLessThanOrEqual(Math.max(16, state.scrollTop));
  expect(last.top + last.height).toBeGreaterThanOrEqual(
    Math.min(FULL_HEIGHT - 16, state.scrollTop + state.clientHeight),
  );
}

async function openLongPreview(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
  const dialog = page.getByRole('dialog', { name: '拡張子ごとに整理 のプレビュー' });
  await dialog.waitFor();
  return dialog.getByRole('list');
}

describe.each([['light' as const], ['dark' as const]])('a 20,000-row preview, %s', (colorScheme) => {
  it('scrolls to the end and back with the keyboard, showing both ends as the whole list would', async () => {
    const { page, violations, consoleErrors } = await openPage(session, {
      colorScheme,
      answers: { get_organization_preview: [{ ok: true, value: records }] },
    });
    const list = await openLongPreview(page);

    const top = await drawn(list);
    expect(top.scrollTop).toBe(0);
    expect(top.rows[0]?.index).toBe(0);
    expectWholeListLayout(top);
    // A long name is cut with an ellipsis and whole in its title.
    const firstFrom = list.locator('.row .from').first();
    expect(await firstFrom.getAttribute('title')).toBe(nameOf(0));
    expect(await firstFrom.evaluate((element) => element.scrollWidth > element.clientWidth)).toBe(true);
    await screenshot(page, `preview-20000-top-${colorScheme}`);

    // A click into the list makes it the one the keys scroll, as with any list.
    await list.locator('.row').nth(1).click();
    await page.keyboard.press('End');
    await expect.poll(async () => (await drawn(list)).scrollTop).toBe(FULL_HEIGHT - top.clientHeight);
    const end = await drawn(list);
    expect(end.rows.at(-1)?.index).toBe(COUNT - 1);
    expect(end.rows.some((row) => row.index === 0)).toBe(false);
    expectWholeListLayout(end);
    await screenshot(page, `preview-20000-end-${colorScheme}`);

    await page.keyboard.press('PageUp');
    await expect.poll(async () => (await drawn(list)).scrollTop).toBeLessThan(end.scrollTop);
    expectWholeListLayout(await drawn(list));

    await page.keyboard.press('Home');
    await expect.poll(async () => (await drawn(list)).scrollTop).toBe(0);
    const back = await drawn(list);
    expect(back.rows[0]?.index).toBe(0);
    expectWholeListLayout(back);

    expect(violations).toEqual([]);
    expect(consoleErrors).toEqual([]);
  });
});

describe('a 20,000-row preview under the wheel and the scroll bar', () => {
  it('draws the rows of every place scrolled to', async () => {
    const { page } = await openPage(session, { answers: { get_organization_preview: [{ ok: true, value: records }] } });
    const list = await openLongPreview(page);
    const box = (await list.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, 400);
    await expect.poll(async () => (await drawn(list)).scrollTop).toBeGreaterThan(1000);
    expectWholeListLayout(await drawn(list));

    // The scroll bar's thumb moved to places through the list (as a drag would).
    for (const fraction of [0.5, 0.999, 0.25, 1, 0]) {
      // The scroll event comes with the next frame, before it is painted.
      await list.evaluate(async (element, f) => {
        element.scrollTop = f * (element.scrollHeight - element.clientHeight);
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      }, fraction);
      const state = await drawn(list);
      expect(state.scrollTop).toBe(Math.round(fraction * (FULL_HEIGHT - state.clientHeight)));
      expectWholeListLayout(state);
    }

    // Cancelled and opened again with a shorter preview, the list is that of the new rows.
    await page.getByRole('button', { name: 'キャンセル' }).click();
    await page.evaluate(() => {
      window.fakeTidex.answers.get_organization_preview = [
        { ok: true, value: [{ filename: 'only.pdf', target_dir: '◇PDF' }] },
      ];
    });
    const short = await openLongPreview(page);
    expect(await short.locator('.row .from').allTextContents()).toEqual(['only.pdf']);
    expect(await short.evaluate((element) => element.scrollHeight)).toBe(previewListHeight(1));
  });
});
