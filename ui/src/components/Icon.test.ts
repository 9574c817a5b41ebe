import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { render } from '@testing-library/svelte';
import type { Component } from 'svelte';
import Icon from './Icon.svelte';
import { iconOutline, type IconOutline } from '../lib/icon-outline';

// Every icon the page imports, found in its sources, so that a new one is checked too.
function iconsOfThePage(): string[] {
  const names = new Set<string>();
  const walk = (folder: string): void => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(ts|svelte)$/.test(entry.name) && !entry.name.endsWith('.test.ts')) {
        for (const [, name] of readFileSync(path, 'utf8').matchAll(/from 'virtual:icon\/([a-z0-9-]+)'/g))
          names.add(name);
      }
    }
  };
  walk(join(__dirname, '..'));
  return [...names].sort();
}

// An element as a comparable value: its tag, its attributes in any order and its children.
type Shape = { tag: string; attributes: Record<string, string>; children: Shape[] };
function shapeOf(element: Element): Shape {
  return {
    tag: element.tagName,
    attributes: Object.fromEntries([...element.attributes].map((a) => [a.name, a.value])),
    children: [...element.children].map(shapeOf),
  };
}

describe('Icon', () => {
  const names = iconsOfThePage();

  it('finds the icons the page uses', () => {
    expect(names).toEqual(expect.arrayContaining(['chevron-right', 'folder', 'settings', 'trash']));
  });

  it.each(names)('draws %s with the element, attributes and outline of lucide’s own component', async (name) => {
    const outline = ((await import(`virtual:icon/${name}`)) as { default: IconOutline }).default;
    const lucide = ((await import(`@lucide/svelte/icons/${name}`)) as { default: Component<Record<string, unknown>> })
      .default;
    const ours = render(Icon, { icon: outline, class: 'arrow', 'data-icon': name }).container.querySelector('svg');
    const theirs = render(lucide, { class: 'arrow', 'data-icon': name, 'aria-hidden': 'true' }).container.querySelector(
      'svg',
    );
    expect(ours).not.toBeNull();
    expect(theirs).not.toBeNull();
    expect(shapeOf(ours!)).toEqual(shapeOf(theirs!));
    expect(ours!.children.length).toBeGreaterThan(0);
  });
});

describe('iconOutline', () => {
  const module = (data: string) => `<script module lang="ts">export const __iconData = ${data};\n</script>\n<Icon />`;

  it('writes the elements with their attributes escaped, children inside', () => {
    const data = JSON.stringify({
      name: 'odd',
      size: 24,
      aliases: ['strange', ''],
      node: [
        ['path', { d: 'M1 1"<&' }],
        ['g', { id: 'a' }, [['circle', { cx: 12, r: '2' }]]],
      ],
    });
    expect(iconOutline(module(data))).toEqual({
      classes: 'lucide lucide-odd lucide-strange',
      markup: '<path d="M1 1&quot;&lt;&amp;"></path><g id="a"><circle cx="12" r="2"></circle></g>',
    });
  });

  it.each([
    ['no icon data', '<script>let x = 1;</script>'],
    ['data that is not JSON', module('{ name: "x" }')],
    ['data without elements', module('{ "name": "x", "size": 24 }')],
    ['an element name that is not a tag', module('{ "name": "x", "node": [["script><img", {}]] }')],
    ['an attribute name that could end the tag', module('{ "name": "x", "node": [["path", { "d=1 onload": "x" }]] }')],
  ])('fails the build on %s', (_, source) => {
    expect(() => iconOutline(source)).toThrow();
  });
});
