// The sixteen palettes offered by the theme select, in the order shown. `value`
// is the palette's light primary colour; the colour roles themselves are in
// styles/themes.css, one class per palette.

export interface Palette {
  name: string;
  value: string;
  class: string;
}

export const PALETTES: readonly Palette[] = [
  { name: 'Slate', value: '#475569', class: 'theme-slate' },
  { name: 'Rose', value: '#e11d48', class: 'theme-rose' },
  { name: 'Blue', value: '#2563eb', class: 'theme-blue' },
  { name: 'Green', value: '#16a34a', class: 'theme-green' },
  { name: 'Orange', value: '#ea580c', class: 'theme-orange' },
  { name: 'Purple', value: '#9333ea', class: 'theme-purple' },
  { name: 'Amber', value: '#d97706', class: 'theme-amber' },
  { name: 'Emerald', value: '#059669', class: 'theme-emerald' },
  { name: 'Cyan', value: '#0891b2', class: 'theme-cyan' },
  { name: 'Indigo', value: '#4f46e5', class: 'theme-indigo' },
  { name: 'Violet', value: '#7c3aed', class: 'theme-violet' },
  { name: 'Pink', value: '#db2777', class: 'theme-pink' },
  { name: 'Red', value: '#dc2626', class: 'theme-red' },
  { name: 'Teal', value: '#0d9488', class: 'theme-teal' },
  { name: 'Sky', value: '#0284c7', class: 'theme-sky' },
  { name: 'Lime', value: '#65a30d', class: 'theme-lime' },
];

export const CUSTOM_THEME = 'theme-custom';
export const DEFAULT_PRIMARY = '#475569';

/** The colour the picker shows: the custom colour, else the theme's light primary, else the default. */
export function pickerColor(theme: string, customColor: string): string {
  if (customColor) return customColor;
  return PALETTES.find((palette) => palette.class === theme)?.value ?? DEFAULT_PRIMARY;
}

/** The custom colour's hover shade: the same colour at alpha 0xDD. */
export function customHoverColor(customColor: string): string {
  return `${customColor}dd`;
}
