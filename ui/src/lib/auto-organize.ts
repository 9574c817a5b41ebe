// Organising new arrivals, as the page sees it: what it tells the program
// (the switches and the organising settings, at start and on every change)
// and what it shows of the program's word of each automatic batch: a history
// entry marked automatic and the status line. The notification is the
// program's own: it must reach the user while the page is away.

import type { AutoOrganized, AutoStopped } from '../generated/contract';
import { errorText } from './flows';
import type { Invoke } from './ipc';
import type { PageState } from './page-state.svelte';
import type { Settings } from './settings';

export type { AutoOrganized, AutoStopped };

/** The arguments that tell the program whether to organise arrivals, and how. */
export function autoConfiguration(settings: Settings): { enabled: boolean; prefix: string; excluded: string[] } {
  return {
    enabled: settings.autoOrganize.value === true,
    prefix: settings.prefix.value,
    excluded: [...settings.excludedPaths.value],
  };
}

/** Tells the program the organising switch and settings; a failure shows in the status line. */
export async function tellAutoOrganize(invoke: Invoke, page: PageState, settings: Settings): Promise<void> {
  try {
    await invoke('auto:configure', autoConfiguration(settings));
  } catch (error) {
    page.setStatus(errorText(error));
  }
}

/** Tells the program the login switch; a failure shows in the status line. */
export async function tellStartAtLogin(invoke: Invoke, page: PageState, enabled: boolean): Promise<void> {
  try {
    await invoke('autostart:set', { enabled });
  } catch (error) {
    page.setStatus(errorText(error));
  }
}

/**
 * The login switch as the system's entry has it. At start the switch takes
 * the entry's state (the user may have removed the entry in the desktop's
 * own settings, or it may start another copy of the program); from then on
 * only a change of the switch is told, so that only the user's turning it
 * writes or removes the entry.
 */
export class StartAtLoginSwitch {
  readonly #invoke: Invoke;
  readonly #page: PageState;
  readonly #setting: { value: boolean };
  // What the entry is known to be; undefined until it has been read.
  #known: boolean | undefined;

  constructor(invoke: Invoke, page: PageState, setting: { value: boolean }) {
    this.#invoke = invoke;
    this.#page = page;
    this.#setting = setting;
  }

  /** Reads the entry and shows it; when it cannot be read, the switch keeps its stored state. */
  async load(): Promise<void> {
    try {
      const on = (await this.#invoke('autostart:get')) === true;
      this.#known = on;
      this.#setting.value = on;
    } catch (error) {
      this.#known = this.#setting.value === true;
      this.#page.setStatus(errorText(error));
    }
  }

  /** The switch shows `on`: told to the program when that is a change the user made. */
  async changed(on: boolean): Promise<void> {
    if (this.#known === undefined || on === this.#known) return;
    this.#known = on;
    await tellStartAtLogin(this.#invoke, this.#page, on);
  }
}

/** The text of an automatic batch, in the history and the status line: what it moved and what it could not. */
export function autoOrganizedText(moved: number, failed = 0): string {
  if (moved === 0) return `${failed} 個のファイルを整理できませんでした。`;
  const text = `${moved} 個のファイルを自動で整理しました。`;
  return failed > 0 ? `${text}${failed} 個は整理できませんでした。` : text;
}

/**
 * Shows one automatic batch: its entry marked automatic (when it moved files or met new failures), then the first
 * new failure if any. Files that failed before are tried again by the program without a word each time.
 */
export function showAutoOrganized(page: PageState, batch: AutoOrganized): void {
  if (batch.moved > 0 || batch.errors.length > 0) {
    const text = autoOrganizedText(batch.moved, batch.failed);
    // The time the batch ended: the page may hear of it when it comes back.
    page.addHistoryEntry(text, new Date(batch.at), true, batch.batch);
    page.setStatus(text);
  }
  const [first] = batch.errors;
  if (first !== undefined) page.setStatus(errorText(first));
}

/** Shows why watching waits: the switch stays on, and the program looks for the Desktop again by itself. */
export function showAutoStopped(page: PageState, stopped: AutoStopped): void {
  page.autoWaiting = stopped.error;
  page.setStatus(errorText(stopped.error));
}

/** The text the status line shows when watching resumes after it waited. */
export const AUTO_RESUMED_TEXT = 'デスクトップの監視を再開しました。';

/** Shows that the program watches the Desktop (again). */
export function showAutoWatching(page: PageState): void {
  if (page.autoWaiting !== null) page.setStatus(AUTO_RESUMED_TEXT);
  page.autoWaiting = null;
}

/** What the switch's row says of it while it is on: watching, or waiting and why. */
export function autoStateText(waiting: string | null): string {
  return waiting === null ? '監視中' : `待機中: ${waiting}`;
}
