// The excluded paths: what the settings view shows of each, and adding one
// chosen in the system's file chooser. The list is stored and sent as it is;
// the commands leave alone a Desktop entry whose path text equals an item,
// and every entry when an item is the Desktop itself or a folder above it.

import type { Invoke } from './ipc';
import type { PersistedSetting } from './persisted-setting.svelte';

/** The separator of the paths the program gives (the page runs where the program runs). */
export const SEPARATOR = typeof navigator !== 'undefined' && /\bWindows\b/.test(navigator.userAgent) ? '\\' : '/';

/** What an item does, for the Desktop at `desktop`: leaves one entry be, every entry, or nothing. */
export type Effect = 'entry' | 'everything' | 'none';

export function effectOf(path: string, desktop: string, separator: string = SEPARATOR): Effect {
  if (path === desktop || desktop.startsWith(path + separator)) return 'everything';
  const prefix = desktop + separator;
  if (path.startsWith(prefix)) {
    const name = path.slice(prefix.length);
    if (name !== '' && !name.includes(separator)) return 'entry';
  }
  return 'none';
}

/** The last part of `path`, as the remove button names it. */
export function lastPart(path: string, separator: string = SEPARATOR): string {
  const trimmed = path.endsWith(separator) && path.length > 1 ? path.slice(0, -1) : path;
  return trimmed.slice(trimmed.lastIndexOf(separator) + 1) || path;
}

/**
 * `path` in two parts for a row that cuts it in the middle when it is too
 * long: the head, which gives way, and the tail (its last part, with the
 * separator before it), which stays.
 */
export function splitForDisplay(path: string, separator: string = SEPARATOR): { head: string; tail: string } {
  const cut = path.lastIndexOf(separator, path.length - 2);
  return cut <= 0 ? { head: '', tail: path } : { head: path.slice(0, cut), tail: path.slice(cut) };
}

/** What the settings say once a path was added: null when it leaves one Desktop entry be, as meant. */
export function noteFor(path: string, desktop: string): string | null {
  if (desktop === '') return null;
  switch (effectOf(path, desktop)) {
    case 'entry':
      return null;
    case 'everything':
      return `「${lastPart(path)}」はデスクトップを含むため、デスクトップのすべてが除外されます。`;
    case 'none':
      return `「${lastPart(path)}」はデスクトップの直下にないため、除外しても効果はありません。`;
  }
}

/**
 * Opens the file chooser and adds what is chosen at the end of the list
 * (once: a path already listed is not added again). Returns what to say
 * about it, null for nothing; nothing changes when the chooser is closed
 * without a choice or fails.
 */
export async function addChosenPath(
  invoke: Invoke,
  excluded: PersistedSetting<string[]>,
): Promise<{ added: string; note: string | null } | null> {
  let chosen;
  try {
    chosen = await invoke('chooser:path');
  } catch (error) {
    console.error('The file chooser failed:', error);
    return null;
  }
  if (chosen === null || typeof chosen.path !== 'string' || chosen.path === '') return null;
  const list = Array.isArray(excluded.value) ? excluded.value : [];
  if (!list.includes(chosen.path)) excluded.value = [...list, chosen.path];
  return { added: chosen.path, note: noteFor(chosen.path, chosen.desktop) };
}
