// The page's transient state: views, overlays, status line and history panel.
// None of it is persisted; it starts afresh at every load.

export interface PreviewRow {
  from: string;
  to: string;
}

export interface HistoryEntry {
  /** Distinguishes entries with equal texts, so each fades in once. */
  id: number;
  time: string;
  msg: string;
}

export const HISTORY_LIMIT = 50;
export const INITIAL_STATUS = '待機中';

/** Hours, minutes and seconds of the local 24-hour clock, two digits each. */
export function formatClockTime(date: Date): string {
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map((part) => String(part).padStart(2, '0')).join(':');
}

export class PageState {
  showSettings = $state(false);
  contextMenu = $state({ show: false, x: 0, y: 0 });
  showPreview = $state(false);
  previewTitle = $state('');
  // Lists that are only ever replaced whole are plain data, not deep state:
  // a preview may hold tens of thousands of rows.
  previewItems = $state.raw<readonly PreviewRow[]>([]);
  pendingAction: () => Promise<void> = async () => {};
  showTodayDialog = $state(false);
  todayFolderName = $state('');
  statusText = $state(INITIAL_STATUS);
  historyLog = $state.raw<readonly HistoryEntry[]>([]);
  newRuleName = $state('');
  newRuleExtensions = $state('');

  #nextHistoryId = 1;

  setStatus(text: string): void {
    this.statusText = text;
  }

  // The clock is read once for the entry's time; the date is not kept.
  // eslint-disable-next-line svelte/prefer-svelte-reactivity
  addHistoryEntry(msg: string, now: Date = new Date()): void {
    const entry = { id: this.#nextHistoryId++, time: formatClockTime(now), msg };
    this.historyLog = [entry, ...this.historyLog].slice(0, HISTORY_LIMIT);
  }

  /** The preview dialog is one slot: a new preview replaces title, rows and action. */
  openPreview(title: string, rows: readonly PreviewRow[], action: () => Promise<void>): void {
    this.previewTitle = title;
    this.previewItems = rows;
    this.pendingAction = action;
    this.showPreview = true;
  }

  cancelPreview(): void {
    this.#closePreview();
  }

  executePreview(): Promise<void> {
    this.#closePreview();
    return this.pendingAction();
  }

  /** A closed dialog shows no rows: they are let go, however many there were. */
  #closePreview(): void {
    this.showPreview = false;
    this.previewItems = [];
  }

  openTodayDialog(): void {
    this.showTodayDialog = true;
  }

  closeTodayDialog(): void {
    this.showTodayDialog = false;
    this.todayFolderName = '';
  }

  openSettings(): void {
    this.showSettings = true;
  }

  closeSettings(): void {
    this.showSettings = false;
  }

  showContextMenu(x: number, y: number): void {
    this.contextMenu = { show: true, x, y };
  }

  hideContextMenu(): void {
    if (this.contextMenu.show) this.contextMenu = { ...this.contextMenu, show: false };
  }
}
