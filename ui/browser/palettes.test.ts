// The accent colours the primary buttons get from the stored theme, custom
// colour and scheme.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PALETTES } from '../src/lib/themes';
import { openPage, settled, startSession, type Session } from './harness';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(async () => {
  await session?.close();
});

describe('primary buttons', () => {
  it.each([
    ['Slate, light', 'light', '"theme-slate"', '""', 'rgb(71, 85, 105)', 'rgb(255, 255, 255)'],
    ['Slate, dark', 'dark', '"theme-slate"', '""', 'rgb(148, 163, 184)', 'rgb(2, 6, 23)'],
    ['Blue, light', 'light', '"theme-blue"', '""', 'rgb(37, 99, 235)', 'rgb(255, 255, 255)'],
    ['Blue, dark', 'dark', '"theme-blue"', '""', 'rgb(96, 165, 250)', 'rgb(23, 37, 84)'],
    ['Custom without a colour, light', 'light', '"theme-custom"', '""', 'rgb(71, 85, 105)', 'rgb(255, 255, 255)'],
    ['Custom without a colour, dark', 'dark', '"theme-custom"', '""', 'rgb(71, 85, 105)', 'rgb(255, 255, 255)'],
    ['Custom colour, dark', 'dark', '"theme-custom"', '"#0055aa"', 'rgb(0, 85, 170)', 'rgb(255, 255, 255)'],
    ['a light custom colour, dark', 'dark', '"theme-custom"', '"#ff8800"', 'rgb(255, 136, 0)', 'rgb(2, 6, 23)'],
    ['an unknown theme, dark', 'dark', '"theme-nope"', '""', 'rgb(71, 85, 105)', 'rgb(255, 255, 255)'],
  ])('%s', async (_case, mode, theme, custom, background, text) => {
    const { page } = await openPage(session, {
      storage: { tidex_color_mode: JSON.stringify(mode), tidex_theme: theme, tidex_custom_color: custom },
    });
    await settled(page);
    const button = page.locator('.action.primary');
    const colours = await button.evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.backgroundColor, style.color];
    });
    expect(colours).toEqual([background, text]);
  });
});

/** A colour written as # and six hexadecimal digits, as getComputedStyle gives it. */
function rgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}

describe.each(['light', 'dark'] as const)('the sixteen palettes in the %s scheme', (mode) => {
  it('give the primary buttons their four roles from the palette table', async () => {
    const { page } = await openPage(session, { storage: { tidex_color_mode: JSON.stringify(mode) } });
    await page.getByTitle('設定').click();
    const button = page.getByRole('button', { name: '追加', exact: true });
    const roles = () =>
      button.evaluate((element) => {
        const style = getComputedStyle(element);
        return { background: style.backgroundColor, text: style.color, ring: style.getPropertyValue('--ring').trim() };
      });
    for (const palette of PALETTES) {
      await page.locator('#theme').selectOption(palette.class);
      const expected = palette[mode];
      await settled(page);
      expect(await roles(), palette.name).toEqual({
        background: rgb(expected.primary),
        text: rgb(expected.primaryForeground),
        ring: expected.ring,
      });
      await button.hover();
      await settled(page);
      expect((await roles()).background, `${palette.name} under the pointer`).toBe(rgb(expected.primaryHover));
      await page.mouse.move(0, 0);
    }
  });
});
