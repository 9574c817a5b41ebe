// The first paint, which the build renders into index.html and shows before
// the page's script runs: it must look as the live page does with the same
// stored settings, and a button pressed on it must act once the page is live.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { VIEWPORT, openPage, settled, startSession, type Session } from './harness';
import { installFakeBackend, type FakeBackendOptions } from './fake-backend';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

const PAGE_SCRIPT = /\/assets\/index-[^/]*\.js$/;

/**
 * A page with `storage` in its local storage whose own script is held until
 * `release` is called (or never loads, when `release` is not called).
 */
async function heldPage(
  storage: Record<string, string>,
  systemScheme?: 'light' | 'dark',
): Promise<{ page: Page; release: () => void }> {
  const context = await session.browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 1 });
  const page = await context.newPage();
  // A program just started: its history holds nothing to undo.
  const backend: FakeBackendOptions = { colorScheme: systemScheme ?? 'light', answers: {}, undoable: false };
  await page.addInitScript(installFakeBackend, backend);
  // As the shell states the system's scheme to each document.
  if (systemScheme) await page.addInitScript((scheme) => (window.tidexSystemScheme = scheme), systemScheme);
  await page.addInitScript((entries: Record<string, string>) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  let release = (): void => {};
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route(PAGE_SCRIPT, async (route) => {
    await released;
    await route.continue();
  });
  await page.goto(session.server.url, { waitUntil: 'domcontentloaded' });
  return { page, release };
}

describe('the first paint', () => {
  it.each([
    ['the defaults', {}],
    ['light, Blue', { tidex_color_mode: '"light"', tidex_theme: '"theme-blue"' }],
    ['dark, Rose', { tidex_color_mode: '"dark"', tidex_theme: '"theme-rose"' }],
    [
      'dark, a custom colour',
      { tidex_color_mode: '"dark"', tidex_theme: '"theme-custom"', tidex_custom_color: '"#ff8800"' },
    ],
    [
      'light, a custom colour',
      { tidex_color_mode: '"light"', tidex_theme: '"theme-custom"', tidex_custom_color: '"#0055aa"' },
    ],
    [
      'dark, a light custom colour',
      { tidex_color_mode: '"dark"', tidex_theme: '"theme-custom"', tidex_custom_color: '"#ffff00"' },
    ],
    ['no palette', { tidex_color_mode: '"system"', tidex_theme: '""' }],
    ['an unknown mode and palette', { tidex_color_mode: '"sepia"', tidex_theme: '"theme-nope"' }],
    ['settings that are not JSON', { tidex_color_mode: 'dark', tidex_theme: '{' }],
  ])('with %s looks as the live page does', async (_case, storage: Record<string, string>) => {
    const held = await heldPage(storage);
    await settled(held.page);
    expect(await held.page.locator('#app .app').count()).toBe(1);
    const first = await held.page.screenshot();
    await held.page.context().close();

    const { page } = await openPage(session, { storage, undoable: false });
    await settled(page);
    const live = await page.screenshot();
    await page.context().close();
    expect(first.equals(live)).toBe(true);
  });

  it('follows the system scheme the shell states, dark where the view itself says light', async () => {
    const held = await heldPage({}, 'dark');
    await settled(held.page);
    expect(await held.page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    const first = await held.page.screenshot();
    await held.page.context().close();

    const { page } = await openPage(session, { colorScheme: 'dark', undoable: false });
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    await settled(page);
    const live = await page.screenshot();
    await page.context().close();
    expect(first.equals(live)).toBe(true);
  });

  it('hands a button pressed before the page is live to the live page, once', async () => {
    const { page, release } = await heldPage({});
    await page.getByTitle('設定').click();
    release();
    await page.locator('#theme').waitFor();
    // The prerendered markup is gone; only the live view stands.
    expect(await page.locator('#app .app').count()).toBe(1);
    await page.context().close();
  });

  it('is left out when the page is loaded again, which shows what it showed before', async () => {
    const { page } = await heldPage({});
    expect(await page.locator('#app .app').count()).toBe(1);
    await page.reload({ waitUntil: 'domcontentloaded' });
    expect(await page.locator('#app').innerHTML()).toBe('');
    expect(await page.locator('#first-paint-icons').count()).toBe(0);
    await page.context().close();
  });

  it('is left out of a document the program says is not its first', async () => {
    const context = await session.browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 1 });
    const page = await context.newPage();
    const backend: FakeBackendOptions = { colorScheme: 'light', answers: {}, undoable: false };
    await page.addInitScript(installFakeBackend, backend);
    // As the shell states it to each document after its first load.
    await page.addInitScript(() => ((window as { tidexLoadedBefore?: boolean }).tidexLoadedBefore = true));
    await page.route(PAGE_SCRIPT, () => {}); // the page's own script never comes
    await page.goto(session.server.url, { waitUntil: 'domcontentloaded' });
    expect(await page.locator('#app').innerHTML()).toBe('');
    expect(await page.locator('#first-paint-icons').count()).toBe(0);
    await context.close();
  });

  it('leaves neither its markup nor its spare icons behind once the view is live', async () => {
    const { page, release } = await heldPage({});
    expect(await page.locator('#first-paint-icons').count()).toBe(1);
    release();
    await page.waitForFunction(() => performance.getEntriesByName('tidex:mounted').length > 0);
    expect(await page.locator('#first-paint-icons').count()).toBe(0);
    expect(await page.locator('#app > *').count()).toBe(1);
    await page.context().close();
  });
});

describe("the page's content policy", () => {
  it('runs the inline script and style the page was built with, and no other', async () => {
    const { page, violations } = await openPage(session);
    // Both were allowed: the first paint's script ran (it alone starts the
    // page's script, which mounted the view) and the style applies.
    await page.waitForFunction(() => performance.getEntriesByName('tidex:mounted').length > 0);
    expect(await page.evaluate(() => getComputedStyle(document.body).marginTop)).toBe('0px');
    expect(violations).toEqual([]);
    const outcome = await page.evaluate(async () => {
      const script = document.createElement('script');
      script.textContent = 'window.injected = true;';
      document.head.append(script);
      const style = document.createElement('style');
      style.textContent = 'body { margin: 7px !important; }';
      document.head.append(style);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { ran: 'injected' in window, margin: getComputedStyle(document.body).marginTop };
    });
    expect(outcome).toEqual({ ran: false, margin: '0px' });
    await expect.poll(() => violations.length).toBe(2);
    await page.context().close();
  });
});
