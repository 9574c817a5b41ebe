// A made-up record of the program's history for unit tests: `total` rows
// named file-0.pdf, file-1.pdf, ..., answered a page at a time as the program
// answers get_history_rows, with `text` keeping only the names that contain it.
import type { HistoryRow, HistoryRows } from '../src/lib/history-calls';

export const DESKTOP = '/home/user/Desktop';

export function historyRow(index: number, kind: HistoryRows['kind'] = 'moves'): HistoryRow {
  const filename = `file-${index}.pdf`;
  const row: HistoryRow = { index, filename, from: DESKTOP, to: kind === 'moves' ? `${DESKTOP}/◇PDF` : '' };
  // Every thousandth move found its name taken.
  if (kind === 'moves' && index % 1000 === 1) row.new_name = `file-${index} (1).pdf`;
  return row;
}

/** Answers get_history_rows for one record; other batches are no longer kept (null). */
export function fakeRecord(batch: number, total: number, kind: HistoryRows['kind'] = 'moves') {
  return (args: Record<string, unknown>): HistoryRows | null => {
    if (args.batch !== batch) return null;
    const first = Number(args.first);
    const count = Math.min(Number(args.count), 1000);
    const text = typeof args.text === 'string' ? args.text : undefined;
    if (text === undefined) {
      const rows = [];
      for (let i = first; i < Math.min(total, first + count); i++) rows.push(historyRow(i, kind));
      return { kind, total, rows };
    }
    // The matching rows: those whose number holds the text's digits.
    const matching = [];
    for (let i = 0; i < total; i++) if (`file-${i}.pdf`.includes(text)) matching.push(historyRow(i, kind));
    return { kind, total: matching.length, rows: matching.slice(first, first + count) };
  };
}
