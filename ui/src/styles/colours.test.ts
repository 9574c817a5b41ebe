import { describe, expect, it } from 'vitest';

const components = import.meta.glob<string>('../**/*.svelte', { query: '?raw', import: 'default', eager: true });

function styleOf(source: string): string {
  return [...source.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((match) => match[1]).join('\n');
}

describe('the components', () => {
  it('are all read', () => {
    expect(Object.keys(components).length).toBeGreaterThan(15);
  });

  it.each(Object.entries(components))('%s takes its colours from the tokens only', (_path, source) => {
    const style = styleOf(source);
    expect(style.match(/#[0-9a-f]{3,8}\b/gi) ?? []).toEqual([]);
    expect(style.match(/\b(rgba?|hsla?)\(/g) ?? []).toEqual([]);
    // The dark scheme is the tokens' business, in one place.
    expect(style).not.toContain('.dark');
  });
});
