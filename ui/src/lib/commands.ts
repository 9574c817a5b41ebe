// Every call the page makes to the program, with the arguments it sends and
// the result it reads: the program's commands and the shell's facilities.
// The tables come from the contract between page and program
// (contract/contract.json), from which the build writes
// src/generated/contract.ts. `invoke` takes its names and types from here, so
// a call with a name or an argument that the contract does not declare does
// not compile.

import type { Commands, ProgramEvents, ShellFacilities, NoArguments } from '../generated/contract';

export type {
  ClassificationPreviewItem,
  Commands,
  HistoryRecord,
  NoArguments,
  OrganizationPreviewItem,
  PageJournal,
  ProgramEvents,
  RunPassedOver,
  RunProgress,
  RunRecorded,
  RunStopped,
  ShellFacilities,
} from '../generated/contract';

/** The events the program sends: one per tray action, and the system's colour scheme changing. */
export type ProgramEventName = keyof ProgramEvents;

export type Calls = Commands & ShellFacilities;
export type CallName = keyof Calls;
export type ArgumentsOf<N extends CallName> = Calls[N]['args'];
export type ResultOf<N extends CallName> = Calls[N]['result'];

/** A call without arguments may leave them out. */
export type ArgumentList<N extends CallName> =
  NoArguments extends ArgumentsOf<N> ? [args?: ArgumentsOf<N>] : [args: ArgumentsOf<N>];
