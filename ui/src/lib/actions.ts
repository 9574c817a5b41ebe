// The page's actions, as the action column, the context menu and the tray
// offer them: one entry per action, and the places that show which ones, in
// which order and groups.

import Box from 'virtual:icon/box';
import Calendar from 'virtual:icon/calendar';
import Folder from 'virtual:icon/folder';
import Menu from 'virtual:icon/menu';
import RotateCcw from 'virtual:icon/rotate-ccw';
import SettingsIcon from 'virtual:icon/settings';
import Trash from 'virtual:icon/trash';
import { CONTRACT_ACTIONS } from '../generated/contract';
import type { Commands, ProgramEventName } from './commands';
import type { Flows } from './flows';
import type { IconOutline } from './icon-outline';

/** A neutral, destructive or primary button; a menu item's text takes the same tone. */
export type ActionTone = 'neutral' | 'destructive' | 'primary';

export interface Action {
  label: string;
  icon: IconOutline;
  tone: ActionTone;
  /** The smaller text at the right end of the action column's button. */
  detail?: string;
  /** The tray's event that starts the action. */
  trayEvent?: ProgramEventName;
  /** The command the action ends in. */
  command?: keyof Commands;
}

/**
 * Every action, under the one name the contract gives it (the flow it starts
 * is so named too), in the order the tray's events are subscribed: its label,
 * tray event and command from the contract, and how the page draws it.
 */
export const ACTIONS = {
  delete: { ...CONTRACT_ACTIONS.delete, icon: Trash, tone: 'destructive', detail: '新しいフォルダー' },
  organize: { ...CONTRACT_ACTIONS.organize, icon: Folder, tone: 'primary' },
  classify: { ...CONTRACT_ACTIONS.classify, icon: Menu, tone: 'neutral' },
  today: { ...CONTRACT_ACTIONS.today, icon: Calendar, tone: 'neutral' },
  empty: { ...CONTRACT_ACTIONS.empty, icon: Trash, tone: 'neutral' },
  duplicates: { ...CONTRACT_ACTIONS.duplicates, icon: Box, tone: 'destructive' },
  undo: { ...CONTRACT_ACTIONS.undo, icon: RotateCcw, tone: 'neutral' },
  settings: { ...CONTRACT_ACTIONS.settings, icon: SettingsIcon, tone: 'neutral' },
} as const satisfies Record<keyof typeof CONTRACT_ACTIONS, Action> & Partial<Record<keyof Flows, Action>>;

export type ActionName = keyof typeof ACTIONS;

/** Why 元に戻す does nothing while the history holds no batch: its tooltip then. */
export const NOTHING_TO_UNDO = '元に戻す操作はありません';

/** Why `name` cannot start now, or null when it can: only undo waits for a batch to take back. */
export function unavailable(name: ActionName, undoable: boolean): string | null {
  return name === 'undo' && !undoable ? NOTHING_TO_UNDO : null;
}

/** The action column's buttons, in groups with a rule between them; the last button sits at the bottom. */
export const ACTION_COLUMN: readonly (readonly ActionName[])[] = [
  ['delete', 'organize', 'classify', 'today'],
  ['empty', 'duplicates', 'undo'],
];

/** The context menu's items, in groups with a separator between them. */
export const CONTEXT_MENU: readonly (readonly ActionName[])[] = [
  ['delete', 'organize', 'classify', 'today'],
  ['empty', 'duplicates'],
  ['undo'],
  ['settings'],
];

/** The tray's events, in the order the page subscribes to them, with the flow each starts. */
export function trayEventHandlers(flows: Flows): [ProgramEventName, () => unknown][] {
  const handlers: [ProgramEventName, () => unknown][] = [];
  for (const name of Object.keys(ACTIONS) as ActionName[]) {
    const action: Action = ACTIONS[name];
    if (action.trayEvent) handlers.push([action.trayEvent, flows[name]]);
  }
  return handlers;
}
