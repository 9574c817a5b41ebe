import { StartAtLoginSwitch, tellAutoOrganize, tellStartAtLogin } from './auto-organize';
import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { fakeInvoke } from '../../test/fake-invoke';
import { ARGUMENT_KEYS, OPTIONAL_KEYS } from '../generated/contract';
import { findInHistory, historyRows, showHistoryRow } from './history-calls';
import { createFlows } from './flows';
import { PageState } from './page-state.svelte';
import { createSettings } from './settings';
import { followSystemScheme } from './system-scheme';
import { recordPage, restorePage } from './page-journal.svelte';
import { addChosenPath } from './excluded-paths';

interface TableEntry {
  name: string;
  keys: readonly string[];
}

/** The calls of every flow run to its end, and of the colour scheme, with their argument keys. */
async function callsOfThePage(): Promise<TableEntry[]> {
  const succeeding = {
    get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }],
    get_classification_preview: [{ folder_name: 'site', category: '◇WebProject' }],
    organize_files: 1,
    classify_folders: 1,
    organize_today_files: 1,
    get_new_folder_preview: [{ filename: '新しいフォルダー' }],
    delete_new_folders: 1,
    get_duplicate_preview: [{ filename: 'a (1).txt', base: 'a.txt', size: 1, same_content: true }],
    delete_duplicate_files: 1,
    get_recycle_bin_size: { items: 1, bytes: 1 },
    empty_recycle_bin: 1,
    undo_last_operation: 1,
    get_history_rows: { kind: 'moves', total: 1, rows: [{ index: 0, filename: 'a.pdf', from: '/d', to: '/d/PDF' }] },
    find_in_history: [{ batch: 1, count: 1 }],
  };
  // Once with every command succeeding, once with every command failing (the error box).
  const made: TableEntry[] = [];
  for (const answers of [succeeding, {}]) {
    const backend = fakeInvoke(answers);
    const page = new PageState();
    const flows = createFlows({ invoke: backend.invoke, page, settings: createSettings() });
    await flows.delete();
    await page.executePreview();
    await flows.organize();
    await page.executePreview();
    await flows.classify();
    await page.executePreview();
    flows.today();
    if (page.today) page.today.folderName = '会議資料';
    await flows.runToday();
    await flows.empty();
    await flows.duplicates();
    await page.executePreview();
    await flows.undo();
    flows.stop();
    const stop = followSystemScheme({ invoke: backend.invoke, listen: async () => () => {}, media: null }, () => {});
    stop();
    // What the page keeps with the program, and its word that it listens.
    await restorePage(page, backend.invoke);
    page.focusKey = 'button|設定|0'; // a record names the focused element when there is one
    const stopRecording = recordPage(page, backend.invoke);
    flushSync();
    stopRecording();
    await backend.invoke('page:ready');
    // The switches: organising told at start and on every change, the
    // login entry read at start and told when the user turns it.
    await tellAutoOrganize(backend.invoke, page, createSettings());
    await new StartAtLoginSwitch(backend.invoke, page, { value: false }).load();
    await tellStartAtLogin(backend.invoke, page, true);
    // The settings' file chooser for an excluded path.
    await addChosenPath(backend.invoke, createSettings().excludedPaths);
    // The history view: a record's rows, all and those matching a search,
    // the search across records, and one row's file shown.
    await historyRows(backend.invoke, 1, 0, 1000).catch(() => null);
    await historyRows(backend.invoke, 1, 0, 1000, 'a.pdf').catch(() => null);
    await findInHistory(backend.invoke, 'a.pdf').catch(() => []);
    await showHistoryRow(backend.invoke, 1, 0).catch(() => null);
    made.push(...backend.calls.map((call) => ({ name: call.name, keys: Object.keys(call.args) })));
  }
  return made;
}

// Types check a call's keys where it is written; these follow the calls the
// flows really make, whatever their values went through on the way.
describe('the calls of the page', () => {
  it('are each made with exactly the keys the contract declares', async () => {
    const made = await callsOfThePage();
    for (const [name, keys] of Object.entries(ARGUMENT_KEYS)) {
      const calls = made.filter((call) => call.name === name);
      expect(calls.length, name).toBeGreaterThan(0);
      // A key the contract lets a call leave out may be missing from some
      // calls, but some call sends it.
      const optional: readonly string[] = OPTIONAL_KEYS[name as keyof typeof ARGUMENT_KEYS] ?? [];
      for (const call of calls) {
        const sent = [...call.keys].sort();
        expect(sent, name).toEqual([...keys].filter((key) => !optional.includes(key) || sent.includes(key)).sort());
      }
      for (const key of optional)
        expect(
          calls.some((call) => call.keys.includes(key)),
          `${name} ${key}`,
        ).toBe(true);
    }
  });

  it('name only calls that the contract declares', async () => {
    for (const call of await callsOfThePage()) expect(call.name in ARGUMENT_KEYS, call.name).toBe(true);
  });
});
