// The history panel's search field: which of the program's records hold a
// file whose name contains the text typed. The program is asked once typing
// pauses; only the answer to the latest text counts, so an older search that
// answers after a newer one changes nothing.

import type { HistoryMatch } from './history-calls';

/** How long typing pauses before the program is asked. */
export const HISTORY_SEARCH_DELAY_MS = 100;
/** The field's length limit: no file name is longer, so nothing that could match is cut off. */
export const HISTORY_SEARCH_MAX_LENGTH = 255;

/** Asks the program for the records with rows whose file name contains `text`. */
export type FindInHistory = (text: string) => Promise<readonly HistoryMatch[]>;

/** The answer the panel shows: the text it is for, and the matching rows of each record by batch. */
export interface HistoryFilter {
  text: string;
  matches: ReadonlyMap<number, number>;
}

export class HistorySearch {
  /** What the field holds. */
  text = $state('');
  /** The latest answer, for the text it was asked with; null while the field is empty. */
  filter = $state.raw<HistoryFilter | null>(null);
  /** Whether an answer for the field's text is still to come. */
  pending = $state(false);

  readonly #find: FindInHistory;
  readonly #failed: (error: unknown) => void;
  #timer: ReturnType<typeof setTimeout> | undefined;
  /** Counts the searches asked; an answer counts only while its number is the latest. */
  #asked = 0;

  /** `failed` hears a search that the program could not answer. */
  constructor(find: FindInHistory, failed: (error: unknown) => void) {
    this.#find = find;
    this.#failed = failed;
  }

  /** The field now holds `text`: its search starts once typing pauses; an empty field shows everything at once. */
  type(text: string): void {
    this.text = text;
    clearTimeout(this.#timer);
    const asked = ++this.#asked;
    if (text === '') {
      this.filter = null;
      this.pending = false;
      return;
    }
    this.pending = true;
    this.#timer = setTimeout(() => void this.#search(text, asked), HISTORY_SEARCH_DELAY_MS);
  }

  /** Asks again for the field's text at once (the records changed), if it holds any. */
  refresh(): void {
    if (this.text === '') return;
    clearTimeout(this.#timer);
    void this.#search(this.text, ++this.#asked);
  }

  /** Stops a search still to start; an answer still to come is dropped. */
  dispose(): void {
    clearTimeout(this.#timer);
    this.#asked++;
  }

  async #search(text: string, asked: number): Promise<void> {
    let found: readonly HistoryMatch[];
    try {
      found = await this.#find(text);
    } catch (error) {
      if (asked !== this.#asked) return;
      this.pending = false;
      this.#failed(error);
      return;
    }
    if (asked !== this.#asked) return;
    // Made once and never changed: a new answer replaces the filter whole.
    // eslint-disable-next-line svelte/prefer-svelte-reactivity
    this.filter = { text, matches: new Map(found.map((match) => [match.batch, match.count])) };
    this.pending = false;
  }
}
