// Editing the settings: what the fields refuse and why, in the words the
// page shows under them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openPage, startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const storedRules = (page: Page): Promise<unknown> =>
  page.evaluate(() => JSON.parse(localStorage.getItem('tidex_custom_rules') ?? 'null'));

describe('the rules box says why 追加 adds nothing', () => {
  it.each([
    ['both fields empty', '', '', '名前と拡張子を入力してください。'],
    ['a name without extensions', 'VideoProject', ' , ,', '名前と拡張子を入力してください。'],
    ['extensions without a name', '  ', 'mp4', '名前と拡張子を入力してください。'],
    ['a name already in the list', ' Memo ', 'md', '同じ名前のルールがあります。'],
  ])('%s', async (_case, name, extensions, said) => {
    const { page } = await openPage(session);
    await page.getByTitle('設定').click();
    const nameField = page.getByRole('textbox', { name: '新しいルールの名前' });
    const extensionsField = page.getByRole('textbox', { name: '新しいルールの拡張子' });
    await nameField.fill(name);
    await extensionsField.fill(extensions);
    await page.getByRole('button', { name: '追加', exact: true }).click();
    const alert = page.getByRole('alert');
    expect(await alert.textContent()).toBe(said);
    // Nothing stored, both texts kept; Enter says the same.
    expect(await storedRules(page)).toBeNull();
    expect(await page.getByRole('textbox', { name: 'ルール名', exact: true }).count()).toBe(8);
    expect([await nameField.inputValue(), await extensionsField.inputValue()]).toEqual([name, extensions]);
    await extensionsField.press('Enter');
    expect(await alert.textContent()).toBe(said);
    // Mending a text takes the words away.
    await nameField.fill('VideoProject');
    expect(await alert.count()).toBe(0);
  });

  it('hints under the field at an extension written with its dot, and stores it as written', async () => {
    const { page } = await openPage(session);
    await page.getByTitle('設定').click();
    const extensionsField = page.getByRole('textbox', { name: '新しいルールの拡張子' });
    await page.getByRole('textbox', { name: '新しいルールの名前' }).fill('VideoProject');
    await extensionsField.fill('mp4, .MOV');
    const hint = page.getByText('拡張子は「.」なしで入力します。');
    expect(await hint.isVisible()).toBe(true);
    expect(await extensionsField.getAttribute('aria-describedby')).toBe(await hint.getAttribute('id'));
    await extensionsField.fill('mp4, mov');
    expect(await hint.count()).toBe(0);
    await extensionsField.fill('.mov');
    await extensionsField.press('Enter');
    expect(await storedRules(page)).toContainEqual({ name: 'VideoProject', extensions: ['.mov'] });
    expect(await hint.count()).toBe(0);
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('the prefix fields', () => {
  it.each([
    ['prefix', 'tidex_prefix'],
    ['todayPrefix', 'tidex_today_prefix'],
  ])('#%s refuses a prefix no folder name can begin with, storing nothing', async (id, key) => {
    const { page } = await openPage(session, {
      answers: { get_organization_preview: [{ ok: true, value: [] }] },
    });
    await page.getByTitle('設定').click();
    const field = page.locator(`#${id}`);
    await field.fill('a/b');
    const alert = page.getByRole('alert');
    expect(await alert.textContent()).toBe('「/」はフォルダ名に使えません。');
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    expect(await field.getAttribute('aria-describedby')).toBe(await alert.getAttribute('id'));
    expect(await field.inputValue()).toBe('a/b');
    expect(await page.evaluate((name) => localStorage.getItem(name), key)).toBeNull();

    // A text that can begin a name is stored at once and the help comes back.
    await field.fill('ab');
    expect(await alert.count()).toBe(0);
    expect(await page.evaluate((name) => localStorage.getItem(name), key)).toBe('"ab"');
    await field.fill('');
    expect(await page.evaluate((name) => localStorage.getItem(name), key)).toBe('""');
  });

  it('sends the last prefix it stored, not the one it refused', async () => {
    const { page } = await openPage(session, {
      answers: { get_organization_preview: [{ ok: true, value: [] }] },
    });
    await page.getByTitle('設定').click();
    await page.locator('#prefix').fill('★');
    await page.locator('#prefix').fill('★/');
    await page.getByRole('button', { name: '戻る' }).click();
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('status').filter({ hasText: '整理不要' }).waitFor();
    const sent = await page.evaluate(
      () => window.fakeTidex.calls.find((call) => call.name === 'get_organization_preview')?.args,
    );
    expect(sent).toEqual({ prefix: '★', excluded: [] });
  });
});

describe('the excluded paths', () => {
  const desktop = '/home/u/Desktop';
  const chosen = (path: string) => ({ ok: true, value: { path, desktop } });
  const stored = (page: Page): Promise<unknown> =>
    page.evaluate(() => JSON.parse(localStorage.getItem('tidex_excluded_paths') ?? 'null'));

  it('adds what the file chooser gives, sends it with the next command, and removes it again', async () => {
    const { page } = await openPage(session, {
      answers: {
        'chooser:path': [chosen(`${desktop}/report.pdf`), { ok: true, value: null }],
        get_organization_preview: [{ ok: true, value: [] }],
      },
    });
    await page.getByTitle('設定').click();
    expect(await page.getByText('除外するパスはありません').isVisible()).toBe(true);
    const add = page.getByRole('button', { name: '追加...' });
    await add.click();
    const row = page.getByRole('listitem', { name: `${desktop}/report.pdf` });
    await row.waitFor();
    expect(await row.locator('[title]').getAttribute('title')).toBe(`${desktop}/report.pdf`);
    expect(await stored(page)).toEqual([`${desktop}/report.pdf`]);
    // An entry of the Desktop's top level, as meant: nothing to say.
    expect(await page.getByRole('status').count()).toBe(0);
    // Closed without a choice: nothing changes.
    await add.click();
    await page.waitForFunction(
      () => window.fakeTidex.calls.filter((call) => call.name === 'chooser:path').length === 2,
    );
    expect(await stored(page)).toEqual([`${desktop}/report.pdf`]);

    await page.getByRole('button', { name: '戻る' }).click();
    await page.getByRole('button', { name: '拡張子ごとに整理' }).click();
    await page.getByRole('status').filter({ hasText: '整理不要' }).waitFor();
    const sent = await page.evaluate(
      () => window.fakeTidex.calls.find((call) => call.name === 'get_organization_preview')?.args,
    );
    expect(sent).toEqual({ prefix: '◇', excluded: [`${desktop}/report.pdf`] });

    await page.getByTitle('設定').click();
    await page.getByRole('button', { name: '除外「report.pdf」を削除' }).click();
    expect(await stored(page)).toEqual([]);
    expect(await page.getByText('除外するパスはありません').isVisible()).toBe(true);
  });

  it.each([
    [
      'a path below a folder of the Desktop',
      `${desktop}/資料/a.txt`,
      '「a.txt」はデスクトップの直下にないため、除外しても効果はありません。',
    ],
    ['a path elsewhere', '/tmp/x', '「x」はデスクトップの直下にないため、除外しても効果はありません。'],
    ['the Desktop itself', desktop, '「Desktop」はデスクトップを含むため、デスクトップのすべてが除外されます。'],
    ['a folder above it', '/home/u', '「u」はデスクトップを含むため、デスクトップのすべてが除外されます。'],
  ])('accepts %s, saying what it does', async (_case, path, said) => {
    const { page } = await openPage(session, { answers: { 'chooser:path': [chosen(path)] } });
    await page.getByTitle('設定').click();
    await page.getByRole('button', { name: '追加...' }).click();
    await page.getByRole('listitem', { name: path }).waitFor();
    expect(await stored(page)).toEqual([path]);
    expect(await page.getByText(said).isVisible()).toBe(true);
  });

  it('cuts a long path in the middle, keeping its last part whole', async () => {
    const long = `${desktop}/${'とても長いフォルダの名前/'.repeat(8)}2026年度_議事録_最終版.docx`;
    const { page } = await openPage(session, {
      storage: { tidex_excluded_paths: JSON.stringify([long, `${desktop}/a.txt`]) },
    });
    await page.getByTitle('設定').click();
    const row = page.getByRole('listitem', { name: long });
    const [head, tail] = await row.evaluate((element) =>
      ['.head', '.tail'].map((selector) => {
        const part = element.querySelector(selector) as HTMLElement;
        return { cut: part.scrollWidth > part.clientWidth, text: part.textContent };
      }),
    );
    expect(head?.cut).toBe(true);
    expect(tail).toEqual({ cut: false, text: '/2026年度_議事録_最終版.docx' });
    expect(await row.evaluate((element) => element.getBoundingClientRect().right)).toBeLessThanOrEqual(1024);
  });
});
