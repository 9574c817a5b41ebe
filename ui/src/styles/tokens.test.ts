import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { paletteStyleSheet } from '../lib/themes';

// Read from the file: the tests' CSS imports come out empty.
const baseCss = readFileSync(join(__dirname, 'base.css'), 'utf8');
const components = import.meta.glob<string>('../**/*.svelte', { query: '?raw', import: 'default', eager: true });

function styleOf(source: string): string {
  return [...source.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((match) => match[1]).join('\n');
}

/** The custom properties a style sheet declares. */
function declared(css: string): string[] {
  return [...css.matchAll(/(--[\w-]+)\s*:/g)].map((match) => match[1] as string);
}

const allStyles = Object.values(components).map(styleOf).join('\n');
// Components may also set a custom property inline (style:--name).
const inline = Object.values(components).flatMap((source) =>
  [...source.matchAll(/style:(--[\w-]+)/g)].map((match) => match[1] as string),
);
const known = new Set([...declared(baseCss), ...declared(paletteStyleSheet()), ...declared(allStyles), ...inline]);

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

  it.each(Object.entries(components))(
    '%s takes its font sizes and corner radii from the tokens only',
    (_path, source) => {
      const style = styleOf(source);
      const literal = [...style.matchAll(/\b(font-size|border(?:-[a-z]+)*-radius|font)\s*:\s*([^;]+);/g)]
        .map((match) => `${match[1]}: ${match[2]}`)
        .filter((declaration) => !/:\s*var\(--(font-size|radius)-[\w-]+\)$/.test(declaration));
      expect(literal).toEqual([]);
    },
  );

  it.each(Object.entries(components))('%s uses only custom properties that are declared', (_path, source) => {
    const used = [...styleOf(source).matchAll(/var\((--[\w-]+)/g)].map((match) => match[1] as string);
    expect(used.filter((name) => !known.has(name))).toEqual([]);
  });
});

describe('the base style sheet', () => {
  it('gives every font size and radius outside the token declarations as a token', () => {
    const rules = baseCss.replace(/:root\s*\{[\s\S]*?\n\}/, '');
    const literal = rules.match(/\b(font-size|border-radius)\s*:(?!\s*var\()[^;]+;/g) ?? [];
    expect(literal).toEqual([]);
  });
});
