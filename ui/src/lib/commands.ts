// Every call the page makes to the program, with the arguments it sends and
// the result it reads: the program's commands and the shell's facilities.
// `invoke` takes its names and types from here, so a call with a
// name or an argument key that is not listed does not compile.
//
// Each table is one interface, one call per line, in this form:
//   NAME: { args: { KEY: TYPE; KEY: TYPE }; result: TYPE };
//   NAME: { args: NoArguments; result: TYPE };
// commands.test.ts reads the tables as text in this form, and so can a test of
// the program that holds `Commands` against its own command table: keep them
// in this form.

import type { CategoryRule } from './settings';

/** One planned move of an organisation preview; the page reads these two fields. */
export interface OrganizationPreviewItem {
  filename: string;
  target_dir: string;
}

/** One planned move of a classification preview; the page reads these two fields. */
export interface ClassificationPreviewItem {
  folder_name: string;
  category: string;
}

/** The call sends an empty object. */
export type NoArguments = Record<string, never>;

// prettier-ignore
export interface Commands {
  get_organization_preview: { args: { prefix: string; excluded: string[] }; result: OrganizationPreviewItem[] };
  organize_files: { args: { prefix: string; excluded: string[] }; result: number };
  get_classification_preview: { args: { prefix: string; excluded: string[]; rules: CategoryRule[] }; result: ClassificationPreviewItem[] };
  classify_folders: { args: { prefix: string; excluded: string[]; rules: CategoryRule[] }; result: number };
  organize_today_files: { args: { todayPrefix: string; folderName: string; excluded: string[] }; result: number };
  delete_new_folders: { args: { excluded: string[] }; result: number };
  delete_duplicate_files: { args: { excluded: string[] }; result: number };
  empty_recycle_bin: { args: NoArguments; result: number };
  undo_last_operation: { args: NoArguments; result: number };
}

// prettier-ignore
export interface ShellFacilities {
  'dialog:ask': { args: { title: string; message: string; kind: 'warning' }; result: boolean };
  'dialog:message': { args: { title: string; message: string; kind: 'info' | 'error' }; result: null };
  'notification:notify': { args: { title: string; body: string }; result: null };
  'appearance:color_scheme': { args: NoArguments; result: 'dark' | 'light' };
}

/** The events the program sends: one per tray action, and the system's colour scheme changing. */
export type ProgramEventName =
  | 'tray-action-delete'
  | 'tray-action-organize'
  | 'tray-action-classify'
  | 'tray-action-today'
  | 'tray-action-empty'
  | 'tray-action-duplicates'
  | 'tray-action-settings'
  | 'appearance:color-scheme-changed';

export type Calls = Commands & ShellFacilities;
export type CallName = keyof Calls;
export type ArgumentsOf<N extends CallName> = Calls[N]['args'];
export type ResultOf<N extends CallName> = Calls[N]['result'];

/** A call without arguments may leave them out. */
export type ArgumentList<N extends CallName> =
  NoArguments extends ArgumentsOf<N> ? [args?: ArgumentsOf<N>] : [args: ArgumentsOf<N>];
