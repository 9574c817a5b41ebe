import { describe, expect, it } from 'vitest';
import { applyColorMode, nextColorMode } from './color-mode';
import type { ColorMode } from './settings';
import { customHoverColor, pickerColor } from './themes';

describe('the colour-mode button', () => {
  it('steps system, light, dark and back to system', () => {
    const seen: ColorMode[] = ['system'];
    for (let i = 0; i < 3; i++) seen.push(nextColorMode(seen.at(-1) as ColorMode));
    expect(seen).toEqual(['system', 'light', 'dark', 'system']);
  });

  it('turns an unknown mode (a text stored by other means) into system', () => {
    expect(nextColorMode('sepia' as ColorMode)).toBe('system');
  });
});

describe('applyColorMode', () => {
  it.each([
    ['dark', false, true],
    ['dark', true, true],
    ['light', true, false],
    ['light', false, false],
    ['system', true, true],
    ['system', false, false],
    ['sepia', true, true],
    ['sepia', false, false],
  ])('mode %s with a dark system %s gives dark %s', (mode, systemDark, dark) => {
    const root = document.createElement('html');
    root.classList.add(dark ? 'other' : 'dark');
    applyColorMode(mode as ColorMode, systemDark, root);
    expect(root.classList.contains('dark')).toBe(dark);
  });
});

describe('the colour picker', () => {
  it.each([
    ['theme-blue', '#ff0000', '#ff0000'],
    ['theme-blue', '', '#2563eb'],
    ['theme-custom', '', '#475569'],
    ['theme-unknown', '', '#475569'],
  ])('theme %s with custom colour %j shows %s', (theme, custom, shown) => {
    expect(pickerColor(theme, custom)).toBe(shown);
  });

  it('hovers the custom colour at alpha 0xdd', () => {
    expect(customHoverColor('#12ab34')).toBe('#12ab34dd');
  });
});
