import { describe, expect, it } from 'vitest';
import { createSettings } from './settings';

describe('settings on a first start', () => {
  it('hold the defaults and write nothing', () => {
    const settings = createSettings();
    expect(settings.prefix.value).toBe('\u25C7');
    expect(settings.todayPrefix.value).toBe('\u25B6');
    expect(settings.excludedPaths.value).toEqual([]);
    expect(settings.colorMode.value).toBe('system');
    expect(settings.theme.value).toBe('theme-slate');
    expect(settings.customColor.value).toBe('');
    expect(settings.rules.value.map((rule) => rule.name)).toEqual([
      'WebProject',
      'UnityProject',
      'PythonProject',
      'DesignProject',
      'DocumentProject',
      'ProgrammingProject',
      'ProjectWorking',
      'Memo',
    ]);
    expect(settings.rules.value[0]?.extensions).toEqual([
      'html',
      'htm',
      'css',
      'js',
      'ts',
      'jsx',
      'tsx',
      'php',
      'vue',
      'scss',
    ]);
    expect(localStorage.length).toBe(0);
  });

  it('use the nine keys of the page storage', () => {
    const settings = createSettings();
    expect(Object.values(settings).map((store) => store.key)).toEqual([
      'tidex_prefix',
      'tidex_today_prefix',
      'tidex_excluded_paths',
      'tidex_custom_rules',
      'tidex_color_mode',
      'tidex_theme',
      'tidex_custom_color',
      'tidex_auto_organize',
      'tidex_start_at_login',
    ]);
  });

  it('store a text with its quotes', () => {
    const settings = createSettings();
    settings.prefix.value = '';
    expect(localStorage.getItem('tidex_prefix')).toBe('""');
    expect(createSettings().prefix.value).toBe('');
  });
});
