// What the page can tell about the name typed into the folder-name dialog
// before the program is called. The name becomes the end of one folder's name
// (after the daily prefix and the date), so it may hold no path separator; on
// Windows neither the characters Windows refuses in names nor a final dot,
// which Windows would drop without a word. The program checks the whole name
// again.

/** Whether the program runs on Windows, whose rules for names are stricter. */
export const WINDOWS_NAMES = typeof navigator !== 'undefined' && /\bWindows\b/.test(navigator.userAgent);

const WINDOWS_REFUSED = new Set(['\\', ':', '*', '?', '"', '<', '>', '|']);

function shown(character: string): string {
  const code = character.codePointAt(0) ?? 0;
  return code < 0x20 || code === 0x7f
    ? `制御文字 (U+${code.toString(16).toUpperCase().padStart(4, '0')})`
    : `「${character}」`;
}

/** The first character of `text` that no folder name may hold, in words for the user; null when there is none. */
function refusedCharacter(text: string, windows: boolean): string | null {
  for (const character of text) {
    const code = character.codePointAt(0) ?? 0;
    const refused = character === '/' || code === 0 || (windows && (WINDOWS_REFUSED.has(character) || code < 0x20));
    if (refused) return `${shown(character)}はフォルダ名に使えません。`;
  }
  return null;
}

/**
 * What is wrong with `name` (already trimmed) as the end of a folder's name,
 * in words for the user; null when the page sees nothing wrong.
 */
export function folderNameProblem(name: string, windows: boolean = WINDOWS_NAMES): string | null {
  const refused = refusedCharacter(name, windows);
  if (refused !== null) return refused;
  if (windows && name.endsWith('.')) return 'フォルダ名の最後に「.」は使えません。';
  return null;
}

/**
 * What is wrong with `prefix` as the beginning of the folders' names the
 * commands make, in the same words; null when the page sees nothing wrong
 * (an empty prefix included).
 */
export function prefixProblem(prefix: string, windows: boolean = WINDOWS_NAMES): string | null {
  return refusedCharacter(prefix, windows);
}
