// Cleaning and editing of the classification rules.

import type { CategoryRule } from './settings';

/**
 * Splits an extension text at every comma; each piece is trimmed and lower-cased,
 * empty pieces are dropped, order and repeats are kept. No leading dot is removed.
 */
export function parseExtensions(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim().toLowerCase())
    .filter((piece) => piece !== '');
}

export function formatExtensions(extensions: unknown): string {
  return Array.isArray(extensions) ? extensions.join(', ') : '';
}

/** The list with a new rule at its end, or null when the name or the extensions are empty. */
export function addRule(rules: CategoryRule[], nameText: string, extensionsText: string): CategoryRule[] | null {
  const name = nameText.trim();
  const extensions = parseExtensions(extensionsText);
  if (name === '' || extensions.length === 0) return null;
  return [...rules, { name, extensions }];
}

/** The list with the rule at `index` renamed, or null when the trimmed name is empty. */
export function renameRule(rules: CategoryRule[], index: number, nameText: string): CategoryRule[] | null {
  const name = nameText.trim();
  if (name === '' || index < 0 || index >= rules.length) return null;
  return rules.map((rule, i) => (i === index ? { ...rule, name } : rule));
}

/**
 * The list with the extensions of the rule at `index` replaced, or null when the
 * trimmed text is empty. A text of commas and blanks only gives an empty list.
 */
export function setRuleExtensions(rules: CategoryRule[], index: number, extensionsText: string): CategoryRule[] | null {
  const text = extensionsText.trim();
  if (text === '' || index < 0 || index >= rules.length) return null;
  return rules.map((rule, i) => (i === index ? { ...rule, extensions: parseExtensions(text) } : rule));
}

export function removeRule(rules: CategoryRule[], index: number): CategoryRule[] {
  return rules.filter((_, i) => i !== index);
}
