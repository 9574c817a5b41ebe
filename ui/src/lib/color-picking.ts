// The custom colour chosen with the colour field. The field opens the
// system's colour dialog; the program tells the page each colour the user
// points at while it is open and whether it was cancelled, so that every
// change is stored while the user is still choosing and a cancelled dialog
// leaves the settings as they were before it opened.

import type { Settings } from './settings';
import { CUSTOM_THEME } from './themes';

interface BeforeDialog {
  theme: string;
  customColor: string;
}

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

// What each page's settings held when its colour dialog opened.
const beforeDialog = new WeakMap<Settings, BeforeDialog>();

/** Stores `color` (#rrggbb) as the custom colour, with the theme Custom; any other text is passed over. */
export function pickCustomColor(settings: Settings, color: string): void {
  if (!HEX_COLOR.test(color)) return;
  settings.customColor.value = color.toLowerCase();
  settings.theme.value = CUSTOM_THEME;
}

/** The colour field was activated and its dialog opens: what is stored now comes back if it is cancelled. */
export function colorDialogOpened(settings: Settings): void {
  beforeDialog.set(settings, { theme: settings.theme.value, customColor: settings.customColor.value });
}

/** The dialog closed with a choice: what it chose stays. */
export function colorDialogChosen(settings: Settings): void {
  beforeDialog.delete(settings);
}

/** The dialog closed without a choice: the theme and the custom colour from before it opened come back. */
export function colorDialogCancelled(settings: Settings): void {
  const before = beforeDialog.get(settings);
  if (!before) return;
  beforeDialog.delete(settings);
  settings.theme.value = before.theme;
  settings.customColor.value = before.customColor;
}
