// Lucide's icons as static outlines. At build time the page's Vite config
// serves each `virtual:icon/NAME` import as the outline of lucide's icon NAME,
// read from that icon's module in @lucide/svelte; Icon.svelte draws it
// without the per-icon reactive work of lucide's own component, which slowed
// the page's start-up (docs/performance.md, "Page", has the figures).

/** One icon: the classes lucide gives its <svg> and the SVG elements inside, as markup. */
export interface IconOutline {
  /** "lucide", then "lucide-" + the icon's name and each of its aliases. */
  classes: string;
  markup: string;
}

/** Lucide's description of an icon's elements: tag, attributes, children. */
type IconNode = readonly [tag: string, attributes: Record<string, string | number>, children?: IconNode[]];

const escapeAttribute = (value: string): string =>
  value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

function markupOf(nodes: readonly IconNode[]): string {
  return nodes
    .map(([tag, attributes, children = []]) => {
      if (!/^[a-z][a-zA-Z0-9]*$/.test(tag)) throw new Error(`Unexpected element <${tag}> in an icon`);
      const attributeText = Object.entries(attributes)
        .map(([key, value]) => {
          if (!/^[a-z][a-zA-Z0-9-]*$/.test(key)) throw new Error(`Unexpected attribute ${key} in an icon`);
          return ` ${key}="${escapeAttribute(String(value))}"`;
        })
        .join('');
      return `<${tag}${attributeText}>${markupOf(children)}</${tag}>`;
    })
    .join('');
}

/**
 * The outline of the icon whose @lucide/svelte module (NAME.svelte) reads
 * `source`. Throws when the text holds no icon data in the form lucide's
 * modules write it, so that another lucide layout fails the build instead of
 * drawing nothing.
 */
export function iconOutline(source: string): IconOutline {
  const match = /__iconData = (\{.*\});$/m.exec(source);
  if (!match) throw new Error('No __iconData in the icon module');
  const data = JSON.parse(match[1]) as { name?: unknown; aliases?: unknown; node?: unknown };
  if (typeof data.name !== 'string' || !Array.isArray(data.node)) throw new Error('Malformed __iconData');
  const aliases = Array.isArray(data.aliases) ? data.aliases : [];
  const names = [data.name, ...aliases].filter(
    (name): name is string => typeof name === 'string' && name.trim() !== '',
  );
  return {
    classes: ['lucide', ...names.map((name) => `lucide-${name}`)].join(' '),
    markup: markupOf(data.node as IconNode[]),
  };
}
