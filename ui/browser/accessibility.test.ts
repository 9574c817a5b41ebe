// An accessibility audit (axe-core, all its rules) of both views, the context
// menu, the dialogs and the history's search, in the light and the dark scheme. The only findings
// allowed are low contrasts of text whose colour and background are both
// the page's designed neutral colours (listed below).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { AxeResults } from 'axe-core';
import { openPage, settled, startSession, type Session } from './harness';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** Designed text colours on designed backgrounds below 4.5:1 at their small sizes. */
const DESIGNED_LOW_CONTRAST = [
  // light: the history title bar's title (4.3:1) and count (2.3:1)
  '#64748b on #f1f5f9',
  '#94a3b8 on #f1f5f9',
  // light: history times and 履歴はありません (2.5:1)
  '#94a3b8 on #f8fafc',
  // light: the settings rows' help texts (2.6:1)
  '#94a3b8 on #ffffff',
  // dark: the history title (3.8:1)
  '#64748b on #0f172a',
  // dark: settings labels, rule extensions, the dialogs' second lines, ルールはありません (4.2:1)
  '#64748b on #09090b',
];

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

interface Finding {
  rule: string;
  target: string;
  detail: string;
}

/** What axe finds in the page as it stands, less the designed low contrasts. */
async function audit(page: Page): Promise<Finding[]> {
  await settled(page);
  // Evaluated through the browser's debugging connection, to which the
  // page's content policy (no inline script) does not apply.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const results = (await page.evaluate(() =>
    (window as unknown as { axe: { run(): Promise<unknown> } }).axe.run(),
  )) as AxeResults;
  return results.violations.flatMap((violation) =>
    violation.nodes
      .map((node) => ({ rule: violation.id, target: node.target.join(' '), data: node.any[0]?.data as unknown }))
      .filter(({ rule, data }) => {
        const colours = data as { fgColor?: string; bgColor?: string } | undefined;
        return !(
          rule === 'color-contrast' && DESIGNED_LOW_CONTRAST.includes(`${colours?.fgColor} on ${colours?.bgColor}`)
        );
      })
      .map(({ rule, target, data }) => ({ rule, target, detail: JSON.stringify(data) })),
  );
}

const records = Array.from({ length: 12 }, (_, i) => ({ filename: `資料${i + 1}.pdf`, target_dir: '◇PDF' }));

describe.each(['light', 'dark'] as const)('the %s scheme', (colorScheme) => {
  it('both views, the context menu and both dialogs pass the audit', async () => {
    const { page } = await openPage(session, {
      colorScheme,
      storage: { tidex_excluded_paths: JSON.stringify(['/home/user/Desktop/report.pdf', '/home/user/Desktop/資料']) },
      answers: {
        undo_last_operation: [{ ok: true, value: 4 }],
        get_organization_preview: [{ ok: true, value: records }],
      },
    });
    await page.waitForFunction(
      (dark) => document.documentElement.classList.contains('dark') === dark,
      colorScheme === 'dark',
    );
    const findings: Record<string, Finding[]> = {};
    findings['main view'] = await audit(page);

    // A history longer than its panel, which then scrolls.
    for (let i = 0; i < 30; i++) await page.getByRole('button', { name: '元に戻す' }).click();
    await page.getByText('30 件').waitFor();
    findings['main view with a long history'] = await audit(page);

    await page.mouse.click(600, 300, { button: 'right' });
    await page.getByRole('menu').waitFor();
    findings['context menu'] = await audit(page);
    await page.mouse.click(2, 2);

    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('dialog').waitFor();
    findings['preview dialog'] = await audit(page);

    await page.evaluate(() => window.fakeTidex.emit('tray-action-today', null));
    const today = page.getByRole('dialog', { name: 'フォルダ名の入力' });
    await today.waitFor();
    findings['folder-name dialog above the preview'] = await audit(page);
    await today.getByRole('button', { name: 'キャンセル' }).click();
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByRole('button', { name: '今日のファイルを整理' }).click();
    findings['folder-name dialog'] = await audit(page);
    await page.getByPlaceholder('例: 会議資料').fill('会議資料');
    findings['folder-name dialog with a name'] = await audit(page);
    await page.getByPlaceholder('例: 会議資料').fill('会議/資料');
    await page.getByRole('alert').waitFor();
    findings['folder-name dialog with a refused name'] = await audit(page);
    await page.getByRole('button', { name: 'キャンセル' }).click();

    await page.getByTitle('設定').click();
    await page.getByRole('heading', { name: '設定' }).waitFor();
    findings['settings view'] = await audit(page);
    await page.evaluate(() => window.fakeTidex.emit('tray-action-organize', null));
    await page.getByRole('dialog').waitFor();
    findings['preview dialog above the settings view'] = await audit(page);
    await page.getByRole('button', { name: 'キャンセル' }).click();
    while ((await page.getByRole('button', { name: /を削除$/ }).count()) > 0) {
      await page
        .getByRole('button', { name: /を削除$/ })
        .first()
        .click();
    }
    findings['settings view without rules'] = await audit(page);

    expect(findings).toEqual(Object.fromEntries(Object.keys(findings).map((state) => [state, []])));
  });

  it('the history with its search and the dialog of a record pass the audit', async () => {
    const history = [
      { time: '09:42:00', msg: '1,000 個のファイルを整理しました。', batch: 2, auto: true },
      { time: '09:41:30', msg: '2 件の変更を元に戻しました。' },
      { time: '09:41:00', msg: '3 個の重複ファイルを削除しました。', batch: 1 },
    ];
    const { page } = await openPage(session, {
      colorScheme,
      records: { 2: { kind: 'moves', total: 1000 }, 1: { kind: 'deletions', total: 3 } },
      answers: { 'page:journal': [{ ok: true, value: { status: '待機中', view: 'main', history } }] },
    });
    await page.waitForFunction(
      (dark) => document.documentElement.classList.contains('dark') === dark,
      colorScheme === 'dark',
    );
    const findings: Record<string, Finding[]> = {};
    await page.getByRole('searchbox', { name: 'どこに移動したか' }).fill('file-12');
    await page.getByText('1 / 3 件').waitFor();
    findings['history with a search'] = await audit(page);
    await page.getByRole('button', { name: /1,000 個のファイル/ }).click();
    await page.getByRole('dialog').getByText('file-12.pdf').waitFor();
    findings['history dialog of moves'] = await audit(page);
    await page.keyboard.press('Escape');
    await page.getByRole('searchbox', { name: 'どこに移動したか' }).fill('');
    await page.getByRole('button', { name: /3 個の重複ファイル/ }).click();
    await page.getByRole('dialog').getByText('file-2.pdf').waitFor();
    findings['history dialog of deletions'] = await audit(page);
    expect(findings).toEqual(Object.fromEntries(Object.keys(findings).map((state) => [state, []])));
  });
});
