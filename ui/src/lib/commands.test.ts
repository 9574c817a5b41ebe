import { describe, expect, it } from 'vitest';
import { fakeInvoke } from '../../test/fake-invoke';
import source from './commands.ts?raw';
import { createFlows } from './flows';
import { PageState } from './page-state.svelte';
import { createSettings } from './settings';
import { followSystemScheme } from './system-scheme';

interface TableEntry {
  name: string;
  keys: string[];
}

const LINE = /^ {2}'?([\w:-]+)'?: \{ args: (?:NoArguments|\{ (.+?) \}); result: .+ \};$/;

/** A table of commands.ts read as text, line by line, as the program's tests read it. */
function readTable(table: string): TableEntry[] {
  const lines = source.split('\n');
  const start = lines.indexOf(`export interface ${table} {`);
  const end = lines.indexOf('}', start);
  expect(start).toBeGreaterThanOrEqual(0);
  return lines.slice(start + 1, end).map((line) => {
    const match = LINE.exec(line);
    if (!match) throw new Error(`${table}: a line not of the table's form: ${line}`);
    const keys = match[2] ? match[2].split('; ').map((field) => field.slice(0, field.indexOf(':'))) : [];
    return { name: match[1] as string, keys };
  });
}

/** The calls of every flow run to its end, and of the colour scheme, with their argument keys. */
async function callsOfThePage(): Promise<TableEntry[]> {
  const succeeding = {
    get_organization_preview: [{ filename: 'a.pdf', target_dir: '◇PDF' }],
    get_classification_preview: [{ folder_name: 'site', category: '◇WebProject' }],
    organize_files: 1,
    classify_folders: 1,
    organize_today_files: 1,
    delete_new_folders: 1,
    delete_duplicate_files: 1,
    empty_recycle_bin: 1,
    undo_last_operation: 1,
  };
  // Once with every command succeeding, once with every command failing (the error box).
  const made: TableEntry[] = [];
  for (const answers of [succeeding, {}]) {
    const backend = fakeInvoke(answers);
    const page = new PageState();
    const flows = createFlows({ invoke: backend.invoke, page, settings: createSettings() });
    await flows.deleteNewFolders();
    await flows.organize();
    await page.executePreview();
    await flows.classify();
    await page.executePreview();
    flows.openToday();
    if (page.today) page.today.folderName = '会議資料';
    await flows.runToday();
    await flows.emptyRecycleBin();
    await flows.deleteDuplicates();
    await flows.undo();
    const stop = followSystemScheme({ invoke: backend.invoke, listen: async () => () => {}, media: null }, () => {});
    stop();
    made.push(...backend.calls.map((call) => ({ name: call.name, keys: Object.keys(call.args) })));
  }
  return made;
}

describe('the table of calls', () => {
  it('lists the nine commands, one line each, in the form the program reads', () => {
    expect(readTable('Commands').map((entry) => entry.name)).toEqual([
      'get_organization_preview',
      'organize_files',
      'get_classification_preview',
      'classify_folders',
      'organize_today_files',
      'delete_new_folders',
      'delete_duplicate_files',
      'empty_recycle_bin',
      'undo_last_operation',
    ]);
  });

  it.each(['Commands', 'ShellFacilities'])('%s: each call is made with exactly its listed keys', async (table) => {
    const made = await callsOfThePage();
    for (const entry of readTable(table)) {
      const calls = made.filter((call) => call.name === entry.name);
      expect(calls.length, entry.name).toBeGreaterThan(0);
      for (const call of calls) expect([...call.keys].sort(), entry.name).toEqual([...entry.keys].sort());
    }
  });

  it('holds every name the page calls', async () => {
    const listed = new Set([...readTable('Commands'), ...readTable('ShellFacilities')].map((entry) => entry.name));
    for (const call of await callsOfThePage()) expect(listed.has(call.name), call.name).toBe(true);
  });
});
