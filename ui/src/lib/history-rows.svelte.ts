// The rows of one record of the program's history, as the history dialog
// draws them: fetched from the program a page at a time, only the pages in
// and near the drawn window of rows (RowWindow), and let go again once the
// window has moved far from them. The first page brings the total, so the
// list has its full height before the rows further down have come. However
// long the record, the page holds a few pages of it at most.

import { HISTORY_ROWS_PER_CALL, type HistoryRow, type HistoryRows } from './history-calls';

/** Rows asked for in one call (the program answers at most HISTORY_ROWS_PER_CALL). */
export const HISTORY_PAGE_SIZE = Math.min(200, HISTORY_ROWS_PER_CALL);
/** Pages kept (or asked for) beyond each end of the drawn window. */
const PAGES_AROUND = 1;
/**
 * How long the window rests before the pages it needs are asked for: a list
 * scrolled a long way (a drag of its scroll bar, End) does not ask for every
 * page it passes, which would keep the program's one worker busy for nothing.
 */
export const HISTORY_FETCH_DELAY_MS = 50;

/** Fetches rows [first, first + count) of the record; null when the program no longer keeps it. */
export type FetchRows = (first: number, count: number) => Promise<HistoryRows | null>;

export type HistoryRowsState =
  | { phase: 'loading' }
  | { phase: 'ready'; kind: HistoryRows['kind']; total: number }
  /** The program no longer keeps the record (undone or dropped). */
  | { phase: 'gone' }
  | { phase: 'failed'; error: unknown };

export class HistoryRowSource {
  state = $state.raw<HistoryRowsState>({ phase: 'loading' });
  /** Counts up whenever a page comes or goes, so that what reads rows draws again. */
  #version = $state(0);
  readonly #fetch: FetchRows;
  /** Pages held, by page number; plain data, only replaced or deleted whole (#version tells of changes). */
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  readonly #pages = new Map<number, readonly HistoryRow[]>();
  /** Pages asked for whose answers have not come yet; nothing draws from it. */
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  readonly #asked = new Set<number>();
  #window = { first: 0, end: 0 };
  #closed = false;
  readonly #delay: number;
  #timer: ReturnType<typeof setTimeout> | undefined;

  /** Asks for the first page at once; `delay` is how long the window rests before further pages are asked for. */
  constructor(fetch: FetchRows, delay = HISTORY_FETCH_DELAY_MS) {
    this.#fetch = fetch;
    this.#delay = delay;
    this.#ask(0);
  }

  /** The number of rows of the record (0 until the first page has come). */
  get total(): number {
    return this.state.phase === 'ready' ? this.state.total : 0;
  }

  /** Row `index`, or undefined while its page has not come. */
  row(index: number): HistoryRow | undefined {
    void this.#version;
    return this.#pages.get(Math.floor(index / HISTORY_PAGE_SIZE))?.[index % HISTORY_PAGE_SIZE];
  }

  /** The pages held now (for tests: the page's memory stays bounded). */
  heldPages(): number[] {
    void this.#version;
    return [...this.#pages.keys()].sort((a, b) => a - b);
  }

  /**
   * The drawn window is rows [first, end): asks for the pages it and its
   * surroundings need and lets go of those further away.
   */
  show(first: number, end: number): void {
    this.#window = { first, end };
    if (this.state.phase !== 'ready') return;
    const [low, high] = this.#wantedPages();
    let dropped = false;
    for (const page of [...this.#pages.keys()]) {
      if (page < low || page > high) {
        this.#pages.delete(page);
        dropped = true;
      }
    }
    if (dropped) this.#version++;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.#askWanted(), this.#delay);
  }

  /** The dialog has closed: answers still to come are dropped, and every row held is let go. */
  close(): void {
    this.#closed = true;
    clearTimeout(this.#timer);
    this.#pages.clear();
    this.#asked.clear();
  }

  /** Asks for the pages the window needs now that it rests. */
  #askWanted(): void {
    if (this.state.phase !== 'ready') return;
    const [low, high] = this.#wantedPages();
    for (let page = low; page <= high; page++) {
      if (!this.#pages.has(page)) this.#ask(page);
    }
  }

  /** The first and last page numbers wanted for the current window. */
  #wantedPages(): [number, number] {
    const pages = Math.ceil(this.total / HISTORY_PAGE_SIZE);
    const first = Math.floor(this.#window.first / HISTORY_PAGE_SIZE) - PAGES_AROUND;
    const last = Math.floor(Math.max(this.#window.first, this.#window.end - 1) / HISTORY_PAGE_SIZE) + PAGES_AROUND;
    return [Math.max(0, first), Math.min(pages - 1, last)];
  }

  #ask(page: number): void {
    if (this.#asked.has(page) || this.#closed) return;
    this.#asked.add(page);
    this.#fetch(page * HISTORY_PAGE_SIZE, HISTORY_PAGE_SIZE).then(
      (answer) => this.#received(page, answer),
      (error: unknown) => {
        this.#asked.delete(page);
        if (this.#closed) return;
        // A page that fails once the list shows leaves its rows empty; the
        // first page's failure is what the dialog shows.
        if (this.state.phase === 'loading') this.state = { phase: 'failed', error };
        else console.error('Reading rows of the history failed:', error);
      },
    );
  }

  #received(page: number, answer: HistoryRows | null): void {
    this.#asked.delete(page);
    if (this.#closed || this.state.phase === 'gone' || this.state.phase === 'failed') return;
    if (answer === null) {
      // Undone or dropped meanwhile: nothing of it is shown any more.
      this.#pages.clear();
      this.state = { phase: 'gone' };
      this.#version++;
      return;
    }
    if (this.state.phase === 'loading' || this.state.total !== answer.total || this.state.kind !== answer.kind) {
      this.state = { phase: 'ready', kind: answer.kind, total: answer.total };
    }
    const [low, high] = this.#wantedPages();
    // An answer for a page the window has left meanwhile is not kept.
    if (page >= low && page <= high) {
      this.#pages.set(page, answer.rows);
      this.#version++;
    }
    // The first page: the pages after it are asked for at once.
    if (page === 0 && this.#pages.size === 1) this.#askWanted();
  }
}
