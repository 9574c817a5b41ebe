// The seven persisted settings, one store per key, shared by the whole page.

import { persistedStore, type PersistedStore, type StoreEnvironment } from './persisted-store';

export interface CategoryRule {
  name: string;
  extensions: string[];
}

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
  prefix: PersistedStore<string>;
  todayPrefix: PersistedStore<string>;
  excludedPaths: PersistedStore<string[]>;
  rules: PersistedStore<CategoryRule[]>;
  /** Usually one of ColorMode; any other stored text is kept and read as "system". */
  colorMode: PersistedStore<string>;
  theme: PersistedStore<string>;
  customColor: PersistedStore<string>;
}

export function createSettings(environment?: StoreEnvironment): Settings {
  return {
    prefix: persistedStore('tidex_prefix', () => DEFAULT_PREFIX, environment),
    todayPrefix: persistedStore('tidex_today_prefix', () => DEFAULT_TODAY_PREFIX, environment),
    excludedPaths: persistedStore<string[]>('tidex_excluded_paths', () => [], environment),
    rules: persistedStore('tidex_custom_rules', defaultRules, environment),
    colorMode: persistedStore<string>('tidex_color_mode', () => 'system', environment),
    theme: persistedStore('tidex_theme', () => DEFAULT_THEME, environment),
    customColor: persistedStore('tidex_custom_color', () => '', environment),
  };
}
