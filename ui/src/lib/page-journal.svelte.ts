// What the page shows that is not a setting (the status line, the open view,
// the history panel) is kept by the program as well. While the window is
// hidden the program may let the page go and load it again when the window
// is shown; the page then reads back what it showed and goes on from there.
// The settings come from the page's storage, as at every load.

import type { PageJournal } from './commands';
import type { Invoke } from './ipc';
import { HISTORY_LIMIT, type PageState } from './page-state.svelte';

function isText(value: unknown): value is string {
  return typeof value === 'string';
}

/** The journal in `value`, or null when it is missing or not of the journal's form. */
export function journalFrom(value: unknown): PageJournal | null {
  if (typeof value !== 'object' || value === null) return null;
  const { status, view, history, focus } = value as Record<string, unknown>;
  if (!isText(status) || (view !== 'main' && view !== 'settings') || !Array.isArray(history)) return null;
  if (focus !== undefined && !isText(focus)) return null;
  const entries: PageJournal['history'] = [];
  for (const entry of history.slice(0, HISTORY_LIMIT)) {
    if (typeof entry !== 'object' || entry === null) return null;
    const { time, msg, auto, batch } = entry as Record<string, unknown>;
    if (!isText(time) || !isText(msg) || (auto !== undefined && typeof auto !== 'boolean')) return null;
    if (batch !== undefined && !(typeof batch === 'number' && Number.isSafeInteger(batch) && batch >= 0)) return null;
    entries.push({
      time,
      msg,
      ...(auto === true ? { auto } : {}),
      ...(typeof batch === 'number' ? { batch } : {}),
    });
  }
  return focus ? { status, view, history: entries, focus } : { status, view, history: entries };
}

/**
 * Reads what the program kept and puts it back on `page`. A program that
 * kept nothing (the first load) or a failed call leaves the page as it starts.
 */
export async function restorePage(page: PageState, invoke: Invoke): Promise<void> {
  let journal: PageJournal | null;
  try {
    journal = journalFrom(await invoke('page:journal'));
  } catch (error) {
    console.error('Reading what the page showed failed:', error);
    return;
  }
  if (journal) page.restore(journal);
}

/**
 * Whether the page holds something that a reload would lose: a dialog of its
 * own, or a rule typed but not yet added.
 */
export function holdsUnsavedWork(page: PageState): boolean {
  return page.preview !== null || page.today !== null || page.ruleDraft.name !== '' || page.ruleDraft.extensions !== '';
}

/**
 * Tells the program what the page shows now, and again whenever it changes,
 * until the returned function is called. Start it after restorePage, so that
 * the first record is what was restored.
 */
export function recordPage(page: PageState, invoke: Invoke): () => void {
  return $effect.root(() => {
    $effect(() => {
      const record = {
        status: page.statusText,
        view: page.view,
        history: page.historyLog.map(({ time, msg, auto, batch }) => ({
          time,
          msg,
          ...(auto === true ? { auto } : {}),
          ...(batch !== undefined ? { batch } : {}),
        })),
        keep: holdsUnsavedWork(page),
        ...(page.focusKey ? { focus: page.focusKey } : {}),
      };
      invoke('page:record', record).catch((error: unknown) => {
        console.error('Recording what the page shows failed:', error);
      });
    });
  });
}
