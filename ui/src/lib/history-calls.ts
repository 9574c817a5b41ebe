// The calls of the history view: the rows of one record of the program's
// history, the records whose rows name a file, and showing one row's file in
// the file manager. The program keeps the records (it needs them for undo);
// the page asks for them a page of rows at a time and keeps none.

import type { HistoryMatch, HistoryRecorded, HistoryRows } from '../generated/contract';
import type { Invoke } from './ipc';

export type { HistoryMatch, HistoryRecorded, HistoryRow, HistoryRows } from '../generated/contract';

/** The most rows one get_history_rows call returns. */
export const HISTORY_ROWS_PER_CALL = 1000;

/**
 * Rows [first, first + count) of record `batch`, in the run's order; with `text`, of the rows whose file name
 * contains it. Null when the program no longer keeps the record (undone, or dropped).
 */
export function historyRows(
  invoke: Invoke,
  batch: number,
  first: number,
  count: number,
  text?: string,
): Promise<HistoryRows | null> {
  const bounded = Math.min(Math.max(0, Math.floor(count)), HISTORY_ROWS_PER_CALL);
  return invoke(
    'get_history_rows',
    text === undefined ? { batch, first, count: bounded } : { batch, first, count: bounded, text },
  );
}

/** Every kept record with a row whose file name contains `text`, newest first; none for an empty text. */
export function findInHistory(invoke: Invoke, text: string): Promise<HistoryMatch[]> {
  if (text === '') return Promise.resolve([]);
  return invoke('find_in_history', { text });
}

/** Shows row `index` of record `batch` in the file manager, selected; rejects with the program's reason. */
export function showHistoryRow(invoke: Invoke, batch: number, index: number): Promise<null> {
  return invoke('files:show', { batch, index });
}

/** The record id in a history:recorded payload, or null when the payload is not of its form. */
export function recordedBatch(payload: unknown): number | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { batch } = payload as Partial<HistoryRecorded>;
  return typeof batch === 'number' && Number.isSafeInteger(batch) && batch >= 0 ? batch : null;
}
