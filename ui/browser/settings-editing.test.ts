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
    await page.getByRole('button', { name: '追加' }).click();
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
