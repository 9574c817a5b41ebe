// The page's transient state: views, overlays, status line and history panel.
// None of it is stored with the settings. The status line, the view and the
// history are kept by the program while it runs (page-journal.svelte.ts), so
// a page loaded again shows them as they were; the rest starts afresh. Each
// overlay is one value; they are independent, since a dialog may stand above
// the settings view, the context menu or the other dialog.

import { LIMITS } from '../generated/contract';
import { folderNameProblem } from './folder-name';
import { formatCount } from './format-count';
import { RuleDraft } from './rule-draft.svelte';

export interface PreviewRow {
  from: string;
  to: string;
}

/** One entry that a deletion preview offers, with a check box. */
export interface DeletionRow {
  name: string;
  /** The line under the name, such as its base file and size. */
  detail: string;
  /** Marked 「内容が異なります」, and not checked at first. */
  differs?: boolean;
}

/**
 * A set of row indices that is never changed once made: a change makes a new
 * one, which is what the state holding it notices.
 */
function frozenIndices(indices: Iterable<number>): ReadonlySet<number> {
  return new Set(indices);
}

/** The rows of a deletion preview and which of them are checked (at first, all that do not differ). */
export class DeletionChoices {
  readonly rows: readonly DeletionRow[];
  /** The indices of the checked rows; replaced whole at each change. */
  checked = $state.raw<ReadonlySet<number>>(frozenIndices([]));

  constructor(rows: readonly DeletionRow[]) {
    this.rows = rows;
    this.checked = frozenIndices(rows.flatMap((row, index) => (row.differs === true ? [] : [index])));
  }

  isChecked(index: number): boolean {
    return this.checked.has(index);
  }

  toggle(index: number): void {
    this.checked = this.checked.has(index)
      ? frozenIndices([...this.checked].filter((checked) => checked !== index))
      : frozenIndices([...this.checked, index]);
  }

  /** The names of the checked rows, in the rows' order. */
  chosen(): string[] {
    return this.rows.filter((_, index) => this.checked.has(index)).map((row) => row.name);
  }
}

export interface HistoryEntry {
  /** Distinguishes entries with equal texts, so each fades in once. */
  id: number;
  time: string;
  msg: string;
  /** Brought back from before the page was loaded again: already shown, so it does not fade in. */
  restored?: boolean;
  /** Made by the automatic organising, not by the user. */
  auto?: boolean;
  /** The program's record of what the run moved or deleted, which the entry opens to (get_history_rows). */
  batch?: number;
}

export const HISTORY_LIMIT = LIMITS.historyEntries;
export const INITIAL_STATUS = '待機中';
/** How the status line begins for a failure; the line is then drawn and announced as an error. */
export const ERROR_PREFIX = 'エラー: ';
/** How long a command runs before the status line shows how far it is. */
export const PROGRESS_DELAY_MS = LIMITS.progressDelayMs;

/** A command that moves or deletes files, while it runs. */
export interface Work {
  /** What the status line says meanwhile, such as "整理中...". */
  label: string;
  done: number;
  total: number;
  /** Whether the command has run long enough for its figures to show. */
  showFigures: boolean;
  /** Whether the program said that the command stopped, as asked, before its end. */
  stopped: boolean;
  /** The moves a command that failed part-way recorded for undo, as the program said before its error. */
  recorded: number;
  /** How many entries the program said it passed over because they were gone. */
  passedOver: number;
  /** The program's record of what the command moved or deleted, as it said before its reply. */
  batch?: number;
}

/** The status line of a running command: its label, then its figures once they show. */
export function workStatus(work: Work): string {
  // Counts are written as the result texts write them.
  return work.showFigures ? `${work.label} ${formatCount(work.done)} / ${formatCount(work.total)}` : work.label;
}

/** Hours, minutes and seconds of the local 24-hour clock, two digits each. */
export function formatClockTime(date: Date): string {
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map((part) => String(part).padStart(2, '0')).join(':');
}

export type View = 'main' | 'settings';

/** What the preview dialog shows, and what its execute button starts. */
export interface Preview {
  title: string;
  rows: readonly PreviewRow[];
  /** Runs the previewed command: for a deletion preview, with the names checked. */
  action: (chosen: readonly string[]) => Promise<void>;
  /** Its action deletes what it lists: the dialog opens with the focus on キャンセル, not on 実行する. */
  deletes?: boolean;
  /**
   * A preview of deletions instead of moves: its rows with their check
   * boxes, the text above them and the execute button's label.
   */
  deletion?: { choices: DeletionChoices; message: string; executeLabel: string };
  /**
   * The status line's text while the preview was fetched, and the text it
   * replaced: cancelling puts that back while the fetching text still stands.
   */
  status?: { fetching: string; before: string };
}

/** What the user has typed into the folder-name dialog's field, and what is wrong with it. */
export class TodayDraft {
  folderName = $state('');
  /** The program's error for the name as it was sent; it stands while that name does. */
  failure = $state.raw<{ folderName: string; text: string } | null>(null);

  /** What the dialog says under the field: what the page sees wrong with the name, else the program's error. */
  get problem(): string | null {
    const name = this.folderName.trim();
    if (name !== '') {
      const seen = folderNameProblem(name);
      if (seen !== null) return seen;
    }
    return this.failure?.folderName === this.folderName ? this.failure.text : null;
  }
}

export class PageState {
  view = $state<View>('main');
  /** The context menu: shown or not, and where its top-left corner lies. */
  contextMenu = $state.raw({ show: false, x: 0, y: 0 });
  /**
   * The preview dialog while it is open. It is plain data, not deep state: a
   * preview may hold tens of thousands of rows, and it is only replaced whole.
   */
  preview = $state.raw<Preview | null>(null);
  /** The folder-name dialog while it is open. */
  today = $state.raw<TodayDraft | null>(null);
  statusText = $state(INITIAL_STATUS);
  /** Why the automatic organising waits (the program tries again by itself); null while it watches. */
  autoWaiting = $state<string | null>(null);
  historyLog = $state.raw<readonly HistoryEntry[]>([]);
  /** Whether the program's history holds a batch that undo takes back (the program says when it changes). */
  undoable = $state(false);
  /** What names the element that has the focus (focus.ts), or empty; kept for a page loaded again. */
  focusKey = $state('');
  /** The command that moves or deletes files while it runs; actions that start work wait. */
  work = $state.raw<Work | null>(null);
  readonly ruleDraft = new RuleDraft();

  #nextHistoryId = 1;
  #figuresTimer: ReturnType<typeof setTimeout> | undefined;
  #figuresDue = false;

  /** A command that moves or deletes starts: the status line says `label`, and later how far it is. */
  beginWork(label: string): void {
    this.work = { label, done: 0, total: 0, showFigures: false, stopped: false, recorded: 0, passedOver: 0 };
    this.statusText = label;
    this.#figuresDue = false;
    clearTimeout(this.#figuresTimer);
    this.#figuresTimer = setTimeout(() => {
      this.#figuresDue = true;
      this.#showWork();
    }, PROGRESS_DELAY_MS);
  }

  /** The running command has gone through `done` of its `total` entries. */
  reportProgress(done: number, total: number): void {
    if (!this.work) return;
    this.work = { ...this.work, done, total };
    this.#showWork();
  }

  #showWork(): void {
    if (!this.work || !this.#figuresDue || this.work.total === 0) return;
    if (!this.work.showFigures) this.work = { ...this.work, showFigures: true };
    this.statusText = workStatus(this.work);
  }

  /** The program said that the running command stopped before its end. */
  markStopped(): void {
    if (this.work) this.work = { ...this.work, stopped: true };
  }

  /** The program said that the running command, failing part-way, recorded `moves` moves for undo. */
  markRecorded(moves: number): void {
    if (this.work) this.work = { ...this.work, recorded: moves };
  }

  /** What the running command, failing part-way, recorded for undo (0 when the program said nothing). */
  recordedMoves(): number {
    return this.work?.recorded ?? 0;
  }

  /** The program said that the running command made its record `batch` of the history. */
  markHistoryRecorded(batch: number): void {
    if (this.work) this.work = { ...this.work, batch };
  }

  /** The record the running command made, if the program said so. */
  recordedBatch(): number | undefined {
    return this.work?.batch;
  }

  /** The program said that the running command passed over `count` entries that were gone. */
  markPassedOver(count: number): void {
    if (this.work) this.work = { ...this.work, passedOver: this.work.passedOver + count };
  }

  /** The entries the running command passed over so far (0 when none runs). */
  passedOver(): number {
    return this.work?.passedOver ?? 0;
  }

  /** The command has answered; tells whether it had stopped before its end. */
  endWork(): boolean {
    clearTimeout(this.#figuresTimer);
    this.#figuresTimer = undefined;
    const stopped = this.work?.stopped ?? false;
    this.work = null;
    return stopped;
  }

  setStatus(text: string): void {
    this.statusText = text;
  }

  /** Whether the status line tells of a failure. */
  get statusIsError(): boolean {
    return this.statusText.startsWith(ERROR_PREFIX);
  }

  // The clock is read once for the entry's time; the date is not kept.
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  addHistoryEntry(msg: string, now: Date = new Date(), auto = false, batch?: number): void {
    const entry: HistoryEntry = { id: this.#nextHistoryId++, time: formatClockTime(now), msg };
    if (auto) entry.auto = true;
    if (batch !== undefined) entry.batch = batch;
    this.historyLog = [entry, ...this.historyLog].slice(0, HISTORY_LIMIT);
  }

  /** Shows again what the page showed before it was loaded again. */
  restore(journal: {
    status: string;
    view: View;
    history: readonly { time: string; msg: string; auto?: boolean; batch?: number }[];
    focus?: string;
  }): void {
    this.statusText = journal.status;
    this.focusKey = journal.focus ?? '';
    this.view = journal.view;
    this.historyLog = journal.history.slice(0, HISTORY_LIMIT).map(({ time, msg, auto, batch }) => ({
      id: this.#nextHistoryId++,
      time,
      msg,
      restored: true,
      ...(auto === true ? { auto } : {}),
      ...(batch !== undefined ? { batch } : {}),
    }));
  }

  /** The preview dialog is one slot: a new preview replaces title, rows and action. */
  openPreview(
    title: string,
    rows: readonly PreviewRow[],
    action: (chosen: readonly string[]) => Promise<void>,
    status?: Preview['status'],
    deletion?: Preview['deletion'],
  ): void {
    // A preview of deletions opens with the focus on キャンセル.
    this.preview = deletion
      ? { title, rows, action, status, deletes: true, deletion }
      : { title, rows, action, status };
  }

  /** Closing lets the rows go, however many there were. */
  cancelPreview(): void {
    const status = this.preview?.status;
    this.preview = null;
    if (status && this.statusText === status.fetching) this.statusText = status.before;
  }

  executePreview(): Promise<void> {
    const preview = this.preview;
    if (!preview) return Promise.resolve();
    const chosen = preview.deletion?.choices.chosen() ?? [];
    // Nothing checked: nothing to delete, and the dialog stays.
    if (preview.deletion && chosen.length === 0) return Promise.resolve();
    this.preview = null;
    return preview.action(chosen);
  }

  openTodayDialog(): void {
    this.today ??= new TodayDraft();
  }

  closeTodayDialog(): void {
    this.today = null;
  }

  openSettings(): void {
    this.view = 'settings';
  }

  closeSettings(): void {
    this.view = 'main';
  }

  showContextMenu(x: number, y: number): void {
    this.contextMenu = { show: true, x, y };
  }

  hideContextMenu(): void {
    if (this.contextMenu.show) this.contextMenu = { ...this.contextMenu, show: false };
  }
}
