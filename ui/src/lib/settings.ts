// The persisted settings, one per key, shared by the whole page.

import type { CategoryRule } from '../generated/contract';
import { PersistedSetting, type StoreEnvironment } from './persisted-setting.svelte';

/** A rule as the program's classification takes it (declared in the contract). */
export type { CategoryRule };

/**
 * What the page stores as the colour mode. A text written by other means is
 * kept as it is and reads as "system" wherever the mode is used.
 */
export type ColorMode = 'system' | 'light' | 'dark';

export const DEFAULT_PREFIX = '\u25C7'; // ◇
export const DEFAULT_TODAY_PREFIX = '\u25B6'; // ▶, without a variation selector
export const DEFAULT_THEME = 'theme-slate';

export function defaultRules(): CategoryRule[] {
  return [
    { name: 'WebProject', extensions: ['html', 'htm', 'css', 'js', 'ts', 'jsx', 'tsx', 'php', 'vue', 'scss'] },
    { name: 'UnityProject', extensions: ['unity', 'prefab', 'asset'] },
    { name: 'PythonProject', extensions: ['py', 'ipynb'] },
    { name: 'DesignProject', extensions: ['psd', 'ai', 'xd', 'fig', 'sketch'] },
    { name: 'DocumentProject', extensions: ['docx', 'pptx', 'pdf', 'csv'] },
    { name: 'ProgrammingProject', extensions: ['c', 'cpp', 'h', 'hpp', 'cs', 'java', 'go', 'rs', 'rb'] },
    { name: 'ProjectWorking', extensions: ['xlsx', 'xls', 'png'] },
    { name: 'Memo', extensions: ['txt'] },
  ];
}

export interface Settings {
  prefix: PersistedSetting<string>;
  todayPrefix: PersistedSetting<string>;
  excludedPaths: PersistedSetting<string[]>;
  rules: PersistedSetting<CategoryRule[]>;
  colorMode: PersistedSetting<ColorMode>;
  /** A palette's class, "theme-custom", or a text that names none (the default colours). */
  theme: PersistedSetting<string>;
  /** "#" and six hexadecimal digits, or empty for none. */
  customColor: PersistedSetting<string>;
  /** Organise the files that arrive on the Desktop while the program runs. */
  autoOrganize: PersistedSetting<boolean>;
  /** Start the program, hidden in the tray, at login. */
  startAtLogin: PersistedSetting<boolean>;
}

export function createSettings(environment?: StoreEnvironment): Settings {
  return {
    prefix: new PersistedSetting('tidex_prefix', () => DEFAULT_PREFIX, environment),
    todayPrefix: new PersistedSetting('tidex_today_prefix', () => DEFAULT_TODAY_PREFIX, environment),
    excludedPaths: new PersistedSetting<string[]>('tidex_excluded_paths', () => [], environment),
    rules: new PersistedSetting('tidex_custom_rules', defaultRules, environment),
    colorMode: new PersistedSetting<ColorMode>('tidex_color_mode', () => 'system', environment),
    theme: new PersistedSetting('tidex_theme', () => DEFAULT_THEME, environment),
    customColor: new PersistedSetting('tidex_custom_color', () => '', environment),
    autoOrganize: new PersistedSetting('tidex_auto_organize', () => false, environment),
    startAtLogin: new PersistedSetting('tidex_start_at_login', () => false, environment),
  };
}
