// The sixteen palettes of the accent colour: the one place of their colour
// values. The theme select and the colour picker read `PALETTES`; the build
// turns the same table into the page's palette classes (`paletteStyleSheet`,
// served as virtual:palettes.css), one class per palette and a second set of
// roles under the dark scheme.

export interface ColourRoles {
  primary: string;
  primaryHover: string;
  primaryForeground: string;
  ring: string;
}

export interface Palette {
  name: string;
  /** The light scheme's primary colour, which the colour picker shows. */
  value: string;
  class: string;
  light: ColourRoles;
  /** The ring is the same in both schemes. */
  dark: ColourRoles;
}

/** The primary-foreground of every palette in the light scheme. */
const LIGHT_FOREGROUND = '#ffffff';

// prettier-ignore
const PALETTE_TABLE = [
  // name,     light primary, light hover, ring,     dark primary, dark hover, dark foreground
  ['Slate',    '#475569',     '#334155',   '#94a3b8', '#94a3b8',   '#cbd5e1',  '#020617'],
  ['Rose',     '#e11d48',     '#be123c',   '#fb7185', '#fb7185',   '#fda4af',  '#4c0519'],
  ['Blue',     '#2563eb',     '#1d4ed8',   '#60a5fa', '#60a5fa',   '#93c5fd',  '#172554'],
  ['Green',    '#16a34a',     '#15803d',   '#4ade80', '#4ade80',   '#86efac',  '#052e16'],
  ['Orange',   '#ea580c',     '#c2410c',   '#fb923c', '#fb923c',   '#fdba74',  '#431407'],
  ['Purple',   '#9333ea',     '#7e22ce',   '#c084fc', '#c084fc',   '#d8b4fe',  '#3b0764'],
  ['Amber',    '#d97706',     '#b45309',   '#fbbf24', '#fbbf24',   '#fcd34d',  '#451a03'],
  ['Emerald',  '#059669',     '#047857',   '#34d399', '#34d399',   '#6ee7b7',  '#022c22'],
  ['Cyan',     '#0891b2',     '#0e7490',   '#22d3ee', '#22d3ee',   '#67e8f9',  '#083344'],
  ['Indigo',   '#4f46e5',     '#4338ca',   '#818cf8', '#818cf8',   '#a5b4fc',  '#1e1b4b'],
  ['Violet',   '#7c3aed',     '#6d28d9',   '#a78bfa', '#a78bfa',   '#c4b5fd',  '#2e1065'],
  ['Pink',     '#db2777',     '#be185d',   '#f472b6', '#f472b6',   '#f9a8d4',  '#500724'],
  ['Red',      '#dc2626',     '#b91c1c',   '#f87171', '#f87171',   '#fca5a5',  '#450a0a'],
  ['Teal',     '#0d9488',     '#0f766e',   '#2dd4bf', '#2dd4bf',   '#5eead4',  '#042f2e'],
  ['Sky',      '#0284c7',     '#0369a1',   '#38bdf8', '#38bdf8',   '#7dd3fc',  '#082f49'],
  ['Lime',     '#65a30d',     '#4d7c0f',   '#a3e635', '#a3e635',   '#bef264',  '#1a2e05'],
] as const;

/** The sixteen palettes, in the order the theme select lists them; each class is "theme-" and the lower-case name. */
export const PALETTES: readonly Palette[] = PALETTE_TABLE.map(
  ([name, primary, primaryHover, ring, darkPrimary, darkHover, darkForeground]) => ({
    name,
    value: primary,
    class: `theme-${name.toLowerCase()}`,
    light: { primary, primaryHover, primaryForeground: LIGHT_FOREGROUND, ring },
    dark: { primary: darkPrimary, primaryHover: darkHover, primaryForeground: darkForeground, ring },
  }),
);

/** The roles wherever no palette applies ("theme-custom" or an unknown class), in both schemes. */
export const DEFAULT_ROLES: ColourRoles = {
  primary: '#475569',
  primaryHover: '#334155',
  primaryForeground: LIGHT_FOREGROUND,
  ring: '#94a3b8',
};

export const CUSTOM_THEME = 'theme-custom';
export const DEFAULT_PRIMARY = DEFAULT_ROLES.primary;

/** The colour the picker shows: the custom colour, else the theme's light primary, else the default. */
export function pickerColor(theme: string, customColor: string): string {
  if (customColor) return customColor;
  return PALETTES.find((palette) => palette.class === theme)?.value ?? DEFAULT_PRIMARY;
}

/** The custom colour's hover shade: the same colour at alpha 0xDD. */
export function customHoverColor(customColor: string): string {
  return `${customColor}dd`;
}

/**
 * The text colour on a custom primary colour (#rrggbb): white where it gives
 * a contrast of at least 4.5:1, else the dark text of the palettes' dark
 * scheme, #020617, whichever reads better where neither reaches it. Uses
 * nothing outside itself: the first paint's script holds its text.
 */
export function customForeground(customColor: string): string {
  const white = '#ffffff';
  const dark = '#020617';
  const luminance = (hex: string): number => {
    const channel = (offset: number): number => {
      const value = parseInt(hex.slice(offset, offset + 2), 16) / 255;
      return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  };
  if (!/^#[0-9a-f]{6}$/i.test(customColor)) return white;
  const ratio = (a: number, b: number): number => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
  const primary = luminance(customColor);
  const onWhite = ratio(primary, luminance(white));
  if (onWhite >= 4.5) return white;
  return ratio(primary, luminance(dark)) > onWhite ? dark : white;
}

function declarations(roles: Partial<ColourRoles>): string {
  const names: [keyof ColourRoles, string][] = [
    ['primary', '--primary'],
    ['primaryHover', '--primary-hover'],
    ['primaryForeground', '--primary-foreground'],
    ['ring', '--ring'],
  ];
  return names
    .filter(([role]) => roles[role] !== undefined)
    .map(([role, property]) => `  ${property}: ${roles[role]};`)
    .join('\n');
}

/**
 * The palette classes as CSS. The page's outermost container, `.app`, carries
 * the stored theme as a class; a custom colour set on the container itself
 * overrides --primary and --primary-hover in both schemes.
 */
export function paletteStyleSheet(): string {
  const blocks = [`.app {\n${declarations(DEFAULT_ROLES)}\n}`];
  for (const palette of PALETTES) {
    blocks.push(`.app.${palette.class} {\n${declarations(palette.light)}\n}`);
    // The ring stays the light scheme's.
    const { primary, primaryHover, primaryForeground } = palette.dark;
    blocks.push(`:root.dark .app.${palette.class} {\n${declarations({ primary, primaryHover, primaryForeground })}\n}`);
  }
  return `${blocks.join('\n\n')}\n`;
}
