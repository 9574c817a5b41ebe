// The history view's calls to the program.
import type { HistoryCalls } from './history-view.svelte';
import type { HistoryMatch, HistoryRows } from './history-shapes';
import type { Invoke } from './ipc';

type UntypedInvoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

export function historyCalls(invoke: Invoke): HistoryCalls {
  const call = invoke as unknown as UntypedInvoke;
  return {
    rows: async (batch, first, count, text) =>
      (await call(
        'get_history_rows',
        text === undefined ? { batch, first, count } : { batch, first, count, text },
      )) as HistoryRows | null,
    find: async (text) => (await call('find_in_history', { text })) as HistoryMatch[],
    show: (batch, index) => call('files:show', { batch, index }),
  };
}
