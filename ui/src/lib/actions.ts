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
import type { ProgramEventName } from './commands';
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
}

/** Every action, named by the flow it starts, in the order the tray's events are subscribed. */
export const ACTIONS = {
  deleteNewFolders: {
    label: '一括削除',
    icon: Trash,
    tone: 'destructive',
    detail: '新しいフォルダー',
    trayEvent: 'tray-action-delete',
  },
  organize: { label: '拡張子ごとに整理', icon: Folder, tone: 'primary', trayEvent: 'tray-action-organize' },
  classify: { label: '内容で分類', icon: Menu, tone: 'neutral', trayEvent: 'tray-action-classify' },
  openToday: { label: '今日のファイルを整理', icon: Calendar, tone: 'neutral', trayEvent: 'tray-action-today' },
  emptyRecycleBin: { label: 'ゴミ箱を空にする', icon: Trash, tone: 'neutral', trayEvent: 'tray-action-empty' },
  deleteDuplicates: {
    label: '重複ファイルを削除',
    icon: Box,
    tone: 'destructive',
    trayEvent: 'tray-action-duplicates',
  },
  undo: { label: '元に戻す', icon: RotateCcw, tone: 'neutral' },
  openSettings: { label: '設定', icon: SettingsIcon, tone: 'neutral', trayEvent: 'tray-action-settings' },
} as const satisfies Partial<Record<keyof Flows, Action>>;

export type ActionName = keyof typeof ACTIONS;

/** The action column's buttons, in groups with a rule between them; the last button sits at the bottom. */
export const ACTION_COLUMN: readonly (readonly ActionName[])[] = [
  ['deleteNewFolders', 'organize', 'classify', 'openToday'],
  ['emptyRecycleBin', 'deleteDuplicates', 'undo'],
];

/** The context menu's items, in groups with a separator between them. */
export const CONTEXT_MENU: readonly (readonly ActionName[])[] = [
  ['deleteNewFolders', 'organize', 'classify', 'openToday'],
  ['emptyRecycleBin', 'deleteDuplicates'],
  ['undo'],
  ['openSettings'],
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
