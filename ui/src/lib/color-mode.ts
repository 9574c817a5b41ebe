// The colour mode picks the light or the dark scheme; "system" (and any
// value other than "light" and "dark") follows the system's preference.

import type { ColorMode } from './settings';

export function nextColorMode(mode: ColorMode): ColorMode {
  if (mode === 'system') return 'light';
  if (mode === 'light') return 'dark';
  return 'system';
}

export function isDarkScheme(mode: ColorMode, systemPrefersDark: boolean): boolean {
  if (mode === 'dark') return true;
  if (mode === 'light') return false;
  return systemPrefersDark;
}

/** Puts the class "dark" on the root element while the dark scheme is in force. */
export function applyColorMode(
  mode: ColorMode,
  systemPrefersDark: boolean,
  root: HTMLElement = document.documentElement,
): void {
  root.classList.toggle('dark', isDarkScheme(mode, systemPrefersDark));
}
