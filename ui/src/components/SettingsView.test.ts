import { describe, expect, it } from 'vitest';
import { tick } from 'svelte';
import { fireEvent, screen, waitFor, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { renderApp } from '../../test/render-app';

async function openSettings(answers: Record<string, unknown> = {}) {
  const app = renderApp(answers);
  await fireEvent.click(screen.getByTitle('設定'));
  return app;
}

function ruleRows(): { name: string; extensions: string }[] {
  return screen.queryAllByRole('listitem').map((row) => {
    const [name, extensions] = within(row).getAllByRole('textbox') as HTMLInputElement[];
    return { name: name?.value ?? '', extensions: extensions?.value ?? '' };
  });
}

describe('the prefix fields', () => {
  it('show the defaults and store every keystroke unchanged, also an empty text', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const prefix = document.getElementById('prefix') as HTMLInputElement;
    const todayPrefix = document.getElementById('todayPrefix') as HTMLInputElement;
    expect(prefix.value).toBe('◇');
    expect(todayPrefix.value).toBe('▶');
    await user.type(todayPrefix, ' x');
    expect(localStorage.getItem('tidex_today_prefix')).toBe('"▶ x"');
    await user.clear(prefix);
    expect(localStorage.getItem('tidex_prefix')).toBe('""');
    expect(app.settings.prefix.value).toBe('');
  });
});

describe('the rules box', () => {
  it('lists the eight default rules', async () => {
    await openSettings();
    const rows = ruleRows();
    expect(rows).toHaveLength(8);
    expect(rows[0]).toEqual({ name: 'WebProject', extensions: 'html, htm, css, js, ts, jsx, tsx, php, vue, scss' });
    expect(rows[7]).toEqual({ name: 'Memo', extensions: 'txt' });
  });

  it('adds a cleaned rule with the button and with Enter in the extensions field, clearing both fields', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const name = screen.getByPlaceholderText('例: VideoProject') as HTMLInputElement;
    const extensions = screen.getByPlaceholderText('拡張子 (例: mp4, mov)') as HTMLInputElement;
    await user.type(name, '  VideoProject  ');
    await user.type(extensions, 'MP4, Mov ,, avi');
    await user.click(screen.getByRole('button', { name: '追加' }));
    expect(app.settings.rules.value.at(-1)).toEqual({ name: 'VideoProject', extensions: ['mp4', 'mov', 'avi'] });
    expect(JSON.parse(localStorage.getItem('tidex_custom_rules') ?? '[]')).toHaveLength(9);
    expect([name.value, extensions.value]).toEqual(['', '']);

    await user.type(name, 'Audio');
    await user.type(name, '{Enter}');
    expect(app.settings.rules.value).toHaveLength(9);
    await user.type(extensions, 'wav{Enter}');
    expect(app.settings.rules.value.at(-1)).toEqual({ name: 'Audio', extensions: ['wav'] });
  });

  it('focuses the name of the rule just added, at the end of the list', async () => {
    const user = userEvent.setup();
    await openSettings();
    await user.type(screen.getByPlaceholderText('例: VideoProject'), 'Video');
    await user.type(screen.getByPlaceholderText('拡張子 (例: mp4, mov)'), 'mp4{Enter}');
    const names = screen.getAllByRole('textbox', { name: 'ルール名' }) as HTMLInputElement[];
    expect(names).toHaveLength(9);
    expect(document.activeElement).toBe(names.at(-1));
    expect(names.at(-1)?.value).toBe('Video');
  });

  it('keeps both texts and adds nothing when only commas are given', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const name = screen.getByPlaceholderText('例: VideoProject') as HTMLInputElement;
    const extensions = screen.getByPlaceholderText('拡張子 (例: mp4, mov)') as HTMLInputElement;
    await user.type(name, 'Video');
    await user.type(extensions, ', ,');
    await user.click(screen.getByRole('button', { name: '追加' }));
    expect(app.settings.rules.value).toHaveLength(8);
    expect([name.value, extensions.value]).toEqual(['Video', ', ,']);
    expect(localStorage.getItem('tidex_custom_rules')).toBeNull();
  });

  it('keeps the texts of the add row while the settings view is left and opened again', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    await user.type(screen.getByPlaceholderText('例: VideoProject'), 'Video');
    await user.type(screen.getByPlaceholderText('拡張子 (例: mp4, mov)'), 'mp4');
    await fireEvent.click(screen.getByRole('button', { name: '戻る' }));
    await fireEvent.click(screen.getByTitle('設定'));
    const name = screen.getByPlaceholderText('例: VideoProject') as HTMLInputElement;
    const extensions = screen.getByPlaceholderText('拡張子 (例: mp4, mov)') as HTMLInputElement;
    expect([name.value, extensions.value]).toEqual(['Video', 'mp4']);
    await user.click(screen.getByRole('button', { name: '追加' }));
    expect(app.settings.rules.value.at(-1)).toEqual({ name: 'Video', extensions: ['mp4'] });
  });

  it('commits an edited name on blur and on Enter, trimmed, addressed by position', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const [first, second] = screen.getAllByRole('textbox', { name: 'ルール名' }) as HTMLInputElement[];
    await user.clear(first as HTMLInputElement);
    await user.type(first as HTMLInputElement, '  Web  ');
    await user.tab();
    expect(app.settings.rules.value[0]?.name).toBe('Web');
    expect((first as HTMLInputElement).value).toBe('Web');
    await user.clear(second as HTMLInputElement);
    await user.type(second as HTMLInputElement, 'Unity{Enter}');
    expect(app.settings.rules.value[1]?.name).toBe('Unity');
  });

  it('keeps the stored name when the name is cleared, and shows it again at once', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const [first, second] = screen.getAllByRole('textbox', { name: 'ルール名' }) as HTMLInputElement[];
    await user.clear(first as HTMLInputElement);
    await user.tab();
    expect(app.settings.rules.value[0]?.name).toBe('WebProject');
    expect((first as HTMLInputElement).value).toBe('WebProject');
    await user.clear(second as HTMLInputElement);
    await user.type(second as HTMLInputElement, '   {Enter}');
    expect(app.settings.rules.value[1]?.name).toBe('UnityProject');
    expect((second as HTMLInputElement).value).toBe('UnityProject');
    await fireEvent.click(screen.getByRole('button', { name: '戻る' }));
    await fireEvent.click(screen.getByTitle('設定'));
    expect(ruleRows()[0]?.name).toBe('WebProject');
  });

  it('replaces the extensions, with an empty list for commas only and no change for a blank text', async () => {
    const user = userEvent.setup();
    const app = await openSettings();
    const fields = () => screen.getAllByRole('textbox', { name: '拡張子' }) as HTMLInputElement[];
    await user.clear(fields()[7] as HTMLInputElement);
    await user.type(fields()[7] as HTMLInputElement, ' TXT , md{Enter}');
    expect(app.settings.rules.value[7]?.extensions).toEqual(['txt', 'md']);
    expect(fields()[7]?.value).toBe('txt, md');
    await user.clear(fields()[6] as HTMLInputElement);
    await user.type(fields()[6] as HTMLInputElement, ' , ,');
    await user.tab();
    expect(app.settings.rules.value[6]?.extensions).toEqual([]);
    await user.clear(fields()[5] as HTMLInputElement);
    await user.type(fields()[5] as HTMLInputElement, '   ');
    await user.tab();
    expect(app.settings.rules.value[5]?.extensions).toEqual(['c', 'cpp', 'h', 'hpp', 'cs', 'java', 'go', 'rs', 'rb']);
  });

  it('stores nothing when a field is left unchanged', async () => {
    const user = userEvent.setup();
    await openSettings();
    await user.click(screen.getAllByRole('textbox', { name: 'ルール名' })[0] as HTMLElement);
    await user.tab();
    expect(localStorage.getItem('tidex_custom_rules')).toBeNull();
  });

  it('removes rules at once and shows ルールはありません when none is left', async () => {
    const app = await openSettings({ get_classification_preview: [] });
    // Each remove button names its rule.
    expect(
      screen.getAllByRole('button', { name: /を削除$/ }).map((button) => button.getAttribute('aria-label')),
    ).toEqual(app.settings.rules.value.map((rule) => `ルール「${rule.name}」を削除`));
    await fireEvent.click(screen.getByRole('button', { name: 'ルール「UnityProject」を削除' }));
    expect(app.settings.rules.value.map((rule) => rule.name)[1]).toBe('PythonProject');
    while (screen.queryAllByRole('button', { name: /を削除$/ }).length > 0) {
      await fireEvent.click(screen.getAllByRole('button', { name: /を削除$/ })[0] as HTMLElement);
    }
    expect(screen.getByText('ルールはありません')).toBeTruthy();
    expect(localStorage.getItem('tidex_custom_rules')).toBe('[]');
  });
});

describe('the appearance rows', () => {
  function select(id: string): HTMLSelectElement {
    return document.getElementById(id) as HTMLSelectElement;
  }

  it('offer the colour modes and the palettes in order', async () => {
    await openSettings();
    expect([...select('colorMode').options].map((option) => [option.text, option.value])).toEqual([
      ['システム同期', 'system'],
      ['ライト', 'light'],
      ['ダーク', 'dark'],
    ]);
    const themes = [...select('theme').options].map((option) => option.text);
    expect(themes).toHaveLength(17);
    expect(themes.slice(0, 3)).toEqual(['Slate', 'Rose', 'Blue']);
    expect(themes.at(-1)).toBe('Custom');
    expect(select('theme').value).toBe('theme-slate');
  });

  it('select nothing for stored values that match no option', async () => {
    localStorage.setItem('tidex_color_mode', '"sepia"');
    localStorage.setItem('tidex_theme', '"theme-unknown"');
    await openSettings();
    expect(select('colorMode').selectedIndex).toBe(-1);
    expect(select('theme').selectedIndex).toBe(-1);
  });

  it('store a chosen mode at once', async () => {
    const app = await openSettings();
    await fireEvent.change(select('colorMode'), { target: { value: 'dark' } });
    expect(app.settings.colorMode.value).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });

  it('clear the custom colour when a palette is chosen and keep it for Custom', async () => {
    localStorage.setItem('tidex_custom_color', '"#123456"');
    localStorage.setItem('tidex_theme', '"theme-custom"');
    const app = await openSettings();
    const picker = screen.getByTitle('カスタムカラー') as HTMLInputElement;
    expect(picker.value).toBe('#123456');
    await fireEvent.change(select('theme'), { target: { value: 'theme-custom' } });
    expect(app.settings.customColor.value).toBe('#123456');
    await fireEvent.change(select('theme'), { target: { value: 'theme-blue' } });
    expect(app.settings.theme.value).toBe('theme-blue');
    expect(app.settings.customColor.value).toBe('');
    expect(picker.value).toBe('#2563eb');
  });

  it('store every picked colour as the custom colour with the theme Custom', async () => {
    const app = await openSettings();
    const picker = screen.getByTitle('カスタムカラー') as HTMLInputElement;
    expect(picker.value).toBe('#475569');
    await fireEvent.input(picker, { target: { value: '#ff8800' } });
    expect(app.settings.customColor.value).toBe('#ff8800');
    expect(app.settings.theme.value).toBe('theme-custom');
    expect(select('theme').value).toBe('theme-custom');
    const container = document.querySelector('.app') as HTMLElement;
    expect(container.style.getPropertyValue('--primary')).toBe('#ff8800');
    expect(container.style.getPropertyValue('--primary-hover')).toBe('#ff8800dd');
  });

  it.each([
    ['a palette', 'theme-blue', ''],
    ['a custom colour', 'theme-custom', '#123456'],
  ])('follow the open dialog live and put back %s when it is cancelled', async (_what, theme, custom) => {
    localStorage.setItem('tidex_theme', JSON.stringify(theme));
    localStorage.setItem('tidex_custom_color', JSON.stringify(custom));
    const app = await openSettings();
    await waitFor(() => expect(app.subscriptions).toContain('picker:cancelled'));
    const picker = screen.getByTitle('カスタムカラー') as HTMLInputElement;
    const shown = picker.value;
    const container = document.querySelector('.app') as HTMLElement;

    await fireEvent.click(picker);
    app.emit('picker:color', '#FF0080');
    await tick();
    expect(app.settings.customColor.value).toBe('#ff0080');
    expect(app.settings.theme.value).toBe('theme-custom');
    expect(localStorage.getItem('tidex_custom_color')).toBe('"#ff0080"');
    expect(container.style.getPropertyValue('--primary')).toBe('#ff0080');
    // Not a colour: passed over.
    app.emit('picker:color', 'red;}');
    app.emit('picker:color', null);
    await tick();
    expect(app.settings.customColor.value).toBe('#ff0080');

    app.emit('picker:cancelled');
    await tick();
    expect(app.settings.theme.value).toBe(theme);
    expect(app.settings.customColor.value).toBe(custom);
    expect(picker.value).toBe(shown);
    expect(localStorage.getItem('tidex_theme')).toBe(JSON.stringify(theme));
  });

  it('keep the colour chosen with OK; a later cancel without an open dialog changes nothing', async () => {
    const app = await openSettings();
    await waitFor(() => expect(app.subscriptions).toContain('picker:cancelled'));
    const picker = screen.getByTitle('カスタムカラー') as HTMLInputElement;
    await fireEvent.click(picker);
    app.emit('picker:color', '#00ff00');
    await fireEvent.input(picker, { target: { value: '#00ff00' } });
    await fireEvent.change(picker);
    app.emit('picker:cancelled');
    await tick();
    expect(app.settings.customColor.value).toBe('#00ff00');
    expect(app.settings.theme.value).toBe('theme-custom');
  });
});
