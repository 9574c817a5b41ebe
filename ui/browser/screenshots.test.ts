// Pictures of both views and both dialogs in the light and the dark scheme, at
// the window's size, with checks that nothing leaves the window or the card.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, screenshot, settled, startSession, VIEWPORT, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const previewRecords = Array.from({ length: 12 }, (_, i) => ({
  filename: i === 0 ? '2026年度_第3四半期_営業会議_議事録_最終版_修正済み(2).docx' : `資料${i + 1}.pdf`,
  target_dir: i === 0 ? '◇DOCX' : '◇PDF',
}));

const duplicateRecords = Array.from({ length: 9 }, (_, i) => ({
  filename: i === 0 ? '2026年度_第3四半期_営業会議_議事録_最終版 - コピー.docx' : `写真 (${i}).jpg`,
  base: i === 0 ? '2026年度_第3四半期_営業会議_議事録_最終版.docx' : '写真.jpg',
  size: 1536 * (i + 1) * 997,
  same_content: i !== 2,
}));

interface Overflow {
  what: string;
  detail: string;
}

/** Everything that sticks out of the window, or is cut by the card where nothing should be. */
async function overflows(page: Page): Promise<Overflow[]> {
  return page.evaluate(({ width, height }) => {
    const found: { what: string; detail: string }[] = [];
    const root = document.scrollingElement as Element;
    if (root.scrollWidth > width || root.scrollHeight > height) {
      found.push({ what: 'page', detail: `${root.scrollWidth} x ${root.scrollHeight}` });
    }
    for (const selector of ['.card', '[role="dialog"]']) {
      for (const element of document.querySelectorAll(selector)) {
        const box = element.getBoundingClientRect();
        if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height) {
          found.push({ what: selector, detail: JSON.stringify(box) });
        }
        if (element.scrollHeight > element.clientHeight + 1 || element.scrollWidth > element.clientWidth + 1) {
          found.push({ what: `${selector} content`, detail: `${element.scrollWidth} x ${element.scrollHeight}` });
        }
      }
    }
    // Labels, titles and help texts are meant to fit whole.
    for (const element of document.querySelectorAll(
      '.label, .title, .help, .status, .heading, .subheading, .button, .hint',
    )) {
      if (element.scrollWidth > element.clientWidth + 1) {
        found.push({ what: 'text', detail: element.textContent ?? '' });
      }
    }
    return found;
  }, VIEWPORT);
}

async function fillHistory(page: Page): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await page.getByRole('button', { name: '元に戻す' }).click();
    await page.locator('.entry').nth(i).waitFor();
  }
}

describe.each([
  ['light', 'light' as const],
  ['dark', 'dark' as const],
])('the %s scheme', (scheme, colorScheme) => {
  it('main view, settings view and both dialogs fit the window', async () => {
    const { page, violations, consoleErrors } = await openPage(session, {
      colorScheme,
      fixedTime: new Date(2026, 0, 5, 9, 41, 7),
      // Three excluded paths, one too long for its row.
      storage: {
        tidex_excluded_paths: JSON.stringify([
          '/home/user/Desktop/report.pdf',
          '/home/user/Desktop/プロジェクト資料_2026年度_第3四半期_営業会議_議事録_最終版_修正済み/参考資料.xlsx',
          '/home/user/Desktop/memo.txt',
        ]),
      },
      answers: {
        undo_last_operation: [{ ok: true, value: 4 }],
        get_organization_preview: [{ ok: true, value: previewRecords }],
        get_classification_preview: [{ ok: false, value: 'Permission denied (os error 13)' }],
        get_duplicate_preview: [{ ok: true, value: duplicateRecords }],
        get_new_folder_preview: [
          { ok: true, value: [{ filename: '新しいフォルダー' }, { filename: '新しいフォルダー (2)' }] },
        ],
      },
    });
    await page.waitForFunction(
      (dark) => document.documentElement.classList.contains('dark') === dark,
      colorScheme === 'dark',
    );
    await fillHistory(page);
    await screenshot(page, `main-${scheme}`);
    expect(await overflows(page)).toEqual([]);

    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('dialog').waitFor();
    await screenshot(page, `preview-${scheme}`);
    expect(await overflows(page)).toEqual([]);
    const rows = page.locator('.rows');
    expect(await rows.evaluate((element) => element.scrollHeight > element.clientHeight)).toBe(true);
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByRole('button', { name: '重複ファイルを削除' }).click();
    await page.getByRole('dialog').waitFor();
    await screenshot(page, `duplicates-${scheme}`);
    expect(await overflows(page)).toEqual([]);
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByRole('button', { name: '一括削除' }).click();
    await page.getByRole('dialog').waitFor();
    await screenshot(page, `new-folders-${scheme}`);
    expect(await overflows(page)).toEqual([]);
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    await page.getByPlaceholder('例: 会議資料').waitFor();
    await screenshot(page, `today-${scheme}`);
    expect(await overflows(page)).toEqual([]);
    await page.keyboard.type('議事録/2026年度_第3四半期_営業会議_最終版');
    await page.getByRole('alert').waitFor();
    await screenshot(page, `today-refused-${scheme}`);
    expect(await overflows(page)).toEqual([]);
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByTitle('設定').click();
    await page.getByRole('heading', { name: '設定' }).waitFor();
    await settled(page);
    await screenshot(page, `settings-${scheme}`);
    expect(await overflows(page)).toEqual([]);

    await page.getByRole('button', { name: '戻る' }).click();
    await page.mouse.click(600, 300, { button: 'right' });
    await page.getByRole('menu').waitFor();
    await screenshot(page, `menu-${scheme}`);

    // A failure in the status line.
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: '内容で分類' }).click();
    await page.getByRole('alert').waitFor();
    await page.mouse.move(0, 0);
    await screenshot(page, `main-error-${scheme}`);
    expect(await overflows(page)).toEqual([]);

    expect(violations).toEqual([]);
    expect(consoleErrors).toEqual([]);
  });
});

describe('the page as served', () => {
  it('asks for its own favicon and nothing outside its origin', async () => {
    const { page } = await openPage(session);
    const external: string[] = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(session.server.url)) external.push(request.url());
    });
    await page.reload();
    await page.getByRole('status').waitFor();
    expect(session.server.requests).toContain('/favicon.svg');
    expect(external).toEqual([]);
  });
});
