import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { fails, fakeInvoke } from '../../test/fake-invoke';
import { showAutoOrganized } from './auto-organize';
import { createFlows } from './flows';
import { findInHistory, historyRows, recordedBatch, showHistoryRow } from './history-calls';
import type { Invoke } from './ipc';
import { journalFrom, recordPage } from './page-journal.svelte';
import { PageState } from './page-state.svelte';
import { createSettings } from './settings';

/**
 * A backend whose command `name` says, before its answer, that it made record
 * `batch`, as the program's history:recorded event comes before the reply.
 */
function recording(page: PageState, name: string, batch: number, answers: Record<string, unknown>) {
  const backend = fakeInvoke(answers);
  const invoke = (async (called: string, args?: Record<string, unknown>) => {
    if (called === name) page.markHistoryRecorded(batch);
    return backend.invoke(called as never, args as never);
  }) as Invoke;
  return { backend, invoke };
}

describe('the history entry of a run opens to its record', () => {
  it.each([
    { flow: 'organize' as const, command: 'organize_files', answers: { organize_files: 3 } },
    { flow: 'duplicates' as const, command: 'delete_duplicate_files', answers: { delete_duplicate_files: 2 } },
  ])('$command: the record it made goes with its entry', async ({ flow, command, answers }) => {
    const page = new PageState();
    const previews = {
      get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }],
      get_duplicate_preview: [{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }],
    };
    const { invoke } = recording(page, command, 41, { ...previews, ...answers });
    const flows = createFlows({ invoke, page, settings: createSettings() });
    await flows[flow]();
    await page.executePreview();
    expect(page.historyLog[0]?.batch).toBe(41);
  });

  it('a run that failed part-way keeps its record on the entry that says what moved', async () => {
    const page = new PageState();
    const backend = fakeInvoke({
      get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }],
      organize_files: fails('x: denied'),
    });
    const invoke = (async (name: string, args?: Record<string, unknown>) => {
      if (name === 'organize_files') {
        page.markHistoryRecorded(9);
        page.markRecorded(2);
      }
      return backend.invoke(name as never, args as never);
    }) as Invoke;
    const flows = createFlows({ invoke, page, settings: createSettings() });
    await flows.organize();
    await page.executePreview();
    expect(page.historyLog).toHaveLength(1);
    expect(page.historyLog[0]?.batch).toBe(9);
  });

  it('a run the program made no record of (nothing moved) has an entry without one', async () => {
    const page = new PageState();
    const flows = createFlows({
      invoke: fakeInvoke({ get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }], organize_files: 0 })
        .invoke,
      page,
      settings: createSettings(),
    });
    await flows.organize();
    await page.executePreview();
    expect(page.historyLog[0]?.batch).toBeUndefined();
  });

  it("an automatic batch's entry has the record its event names, or none", () => {
    const page = new PageState();
    showAutoOrganized(page, { moved: 2, failed: 0, errors: [], at: 0, batch: 5 });
    showAutoOrganized(page, { moved: 1, failed: 0, errors: [], at: 0 });
    expect(page.historyLog.map((entry) => entry.batch)).toEqual([undefined, 5]);
  });

  it('the record is kept with the program and comes back with a page loaded again', () => {
    const page = new PageState();
    page.addHistoryEntry('2 個のファイルを整理しました。', new Date(), false, 12);
    page.addHistoryEntry('ごみ箱を空にしました。');
    const backend = fakeInvoke();
    const stop = recordPage(page, backend.invoke);
    flushSync();
    stop();
    const record = backend.callsOf('page:record').at(-1)?.args as { history: unknown[] };
    expect(record.history).toEqual([
      { time: expect.any(String), msg: 'ごみ箱を空にしました。' },
      { time: expect.any(String), msg: '2 個のファイルを整理しました。', batch: 12 },
    ]);
    const journal = journalFrom({ status: 's', view: 'main', history: record.history });
    const again = new PageState();
    again.restore(journal!);
    expect(again.historyLog.map((entry) => entry.batch)).toEqual([undefined, 12]);
  });

  it.each([-1, 1.5, '3', null])('a journal entry with the record %j is not of the journal form', (batch) => {
    expect(journalFrom({ status: 's', view: 'main', history: [{ time: 't', msg: 'm', batch }] })).toBeNull();
  });
});

describe('the calls of the history view', () => {
  it('ask for at most 1000 rows, and send a search text only when there is one', async () => {
    const backend = fakeInvoke({ get_history_rows: null, find_in_history: [] });
    await historyRows(backend.invoke, 3, 1000, 5000);
    await historyRows(backend.invoke, 3, 0, 10, 'ａ');
    expect(backend.callsOf('get_history_rows').map((call) => call.args)).toEqual([
      { batch: 3, first: 1000, count: 1000 },
      { batch: 3, first: 0, count: 10, text: 'ａ' },
    ]);
  });

  it('an empty search asks the program nothing and finds nothing', async () => {
    const backend = fakeInvoke({ find_in_history: [{ batch: 1, count: 1 }] });
    expect(await findInHistory(backend.invoke, '')).toEqual([]);
    expect(backend.callsOf('find_in_history')).toHaveLength(0);
    expect(await findInHistory(backend.invoke, 'a')).toEqual([{ batch: 1, count: 1 }]);
  });

  it("showing a row names the record and the row, never a path, and passes on the program's refusal", async () => {
    const backend = fakeInvoke({ 'files:show': fails('invalid args `index` for command `files:show`: no row') });
    await expect(showHistoryRow(backend.invoke, 2, 7)).rejects.toBe(
      'invalid args `index` for command `files:show`: no row',
    );
    expect(backend.callsOf('files:show').map((call) => call.args)).toEqual([{ batch: 2, index: 7 }]);
  });

  it.each([
    [{ command: 'organize_files', batch: 4, kind: 'moves', count: 1 }, 4],
    [{ command: 'organize_files', batch: -1, kind: 'moves', count: 1 }, null],
    [{ batch: '4' }, null],
    [null, null],
  ])('the record of a history:recorded payload %j is %j', (payload, batch) => {
    expect(recordedBatch(payload)).toBe(batch);
  });
});
