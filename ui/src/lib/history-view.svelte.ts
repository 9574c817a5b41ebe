// The history panel's search and the dialog that opens an entry to the rows
// of the program's record behind it. The rows come from the program, a page
// at a time (history-rows.svelte.ts); a dialog opened while a search stands
// shows only the rows that match it.

import { errorText } from './flows';
import { findInHistory, historyRows, showHistoryRow, type HistoryMatch, type HistoryRows } from './history-calls';
import { HistoryRowSource } from './history-rows.svelte';
import { HistorySearch } from './history-search.svelte';
import type { Invoke } from './ipc';
import type { PageState } from './page-state.svelte';

/** The program's calls behind the history view. */
export interface HistoryCalls {
  rows(batch: number, first: number, count: number, text?: string): Promise<HistoryRows | null>;
  find(text: string): Promise<readonly HistoryMatch[]>;
  show(batch: number, index: number): Promise<unknown>;
}

/** The calls as the program answers them. */
export function historyCallsOf(invoke: Invoke): HistoryCalls {
  return {
    rows: (batch, first, count, text) => historyRows(invoke, batch, first, count, text),
    find: (text) => findInHistory(invoke, text),
    show: (batch, index) => showHistoryRow(invoke, batch, index),
  };
}

/** The dialog while it is open. */
export interface OpenRecord {
  /** The entry's text: the dialog's heading. */
  heading: string;
  batch: number;
  /** The search the rows are filtered by, if one stood when the dialog opened. */
  text?: string;
  rows: HistoryRowSource;
}

export class HistoryView {
  readonly search: HistorySearch;
  /** The history dialog while it is open; one at a time. */
  open = $state.raw<OpenRecord | null>(null);
  /** Why showing a row in the file manager failed, while the dialog that asked is open. */
  failure = $state<string | null>(null);
  readonly #calls: HistoryCalls;
  readonly #page: PageState;

  constructor(calls: HistoryCalls, page: PageState) {
    this.#calls = calls;
    this.#page = page;
    this.search = new HistorySearch(
      (text) => calls.find(text),
      (error) => page.setStatus(errorText(error)),
    );
  }

  /** Opens the record `batch` under the heading `heading`, filtered by the search that stands, if any. */
  openRecord(heading: string, batch: number): void {
    this.open?.rows.close();
    const text = this.search.filter?.text;
    const rows = new HistoryRowSource((first, count) =>
      text === undefined ? this.#calls.rows(batch, first, count) : this.#calls.rows(batch, first, count, text),
    );
    this.failure = null;
    this.open = text === undefined ? { heading, batch, rows } : { heading, batch, text, rows };
  }

  /** Closes the dialog and lets its rows go. */
  close(): void {
    this.open?.rows.close();
    this.open = null;
    this.failure = null;
  }

  /** Shows row `index` of the open record in the file manager; a failure shows as the page's errors do. */
  async showRow(index: number): Promise<void> {
    const open = this.open;
    if (!open) return;
    try {
      await this.#calls.show(open.batch, index);
      if (this.open === open) this.failure = null;
    } catch (error) {
      const text = errorText(error);
      this.#page.setStatus(text);
      if (this.open === open) this.failure = text;
    }
  }

  dispose(): void {
    this.search.dispose();
    this.close();
  }
}
