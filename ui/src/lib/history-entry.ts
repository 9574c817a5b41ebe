// The record of the program's history that a history entry opens to.
import type { HistoryEntry } from './page-state.svelte';

/** The batch of `entry`'s record, if the program made one for it. */
export function batchOf(entry: HistoryEntry): number | undefined {
  const batch = (entry as { batch?: unknown }).batch;
  return typeof batch === 'number' ? batch : undefined;
}
