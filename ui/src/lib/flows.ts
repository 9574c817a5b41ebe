// The page's actions (actions.ts). Each may ask or preview first, calls its
// commands with the settings as stored at the moment of the call, and reports
// progress, result or failure in the status line, the history panel and a
// system notification.

import { COMMAND_WORK, CONTRACT_ACTIONS, type MovingCommand } from '../generated/contract';
import type { ArgumentList, Commands, ResultOf } from './commands';
import { folderNameProblem } from './folder-name';
import { formatSize } from './format-size';
import type { Invoke } from './ipc';
import { formatCount } from './format-count';
import { DeletionChoices, ERROR_PREFIX, type DeletionRow, type PageState, type PreviewRow } from './page-state.svelte';
import type { Settings } from './settings';

export interface FlowDependencies {
  invoke: Invoke;
  page: PageState;
  settings: Settings;
}

const TITLE = 'Tidex';

export const QUESTION_DELETE_NEW_FOLDERS = '「新しいフォルダー」をすべて削除しますか？';
export const QUESTION_EMPTY_RECYCLE_BIN = 'ごみ箱を完全に空にしますか？';
export const NEW_FOLDERS_MESSAGE = 'チェックした空のフォルダを完全に削除します。';
export const QUESTION_DELETE_DUPLICATES =
  '重複ファイル（「〜のコピー」「〜 (1)」など）を削除しますか？\n※元のファイルが存在する場合のみ削除されます。';

/** What the status line, the history and the notification say first of a command that 中止 stopped. */
export const STOPPED_PREFIX = '中止しました。';

/** What the history says first of a command that failed part-way after moving entries. */
export const FAILED_PART_WAY_PREFIX = 'エラーで中断しました。';
/** ... and last: those moves are the newest batch of undo. */
export const UNDO_HINT = `「${CONTRACT_ACTIONS.undo.label}」で戻せます。`;

export function errorText(error: unknown): string {
  return `${ERROR_PREFIX}${String(error)}`;
}

type CommandName = keyof Commands;

/** What a finished command reports: the status line's and the history's text, and the notification's body. */
interface Report {
  text: string;
  body: string;
}

/** What a command's arguments are read from, at the moment of the call. */
interface FlowInput {
  settings: Settings;
  page: PageState;
  /** The names checked in a deletion preview, for the command that deletes them. */
  chosen?: readonly string[];
}

/** One command of a flow: one that moves or deletes, so its progress shows and 中止 may stop it. */
interface CommandFlow<N extends MovingCommand> {
  /** Asked first; any answer but Yes runs nothing. */
  question?: string;
  /** Its status line while it runs is the contract's `working` text. */
  command: N;
  args: (input: FlowInput) => ArgumentList<N>;
  /** `passedOver`: the entries the program passed over because they were gone. */
  report: (result: ResultOf<N>, passedOver: number) => Report;
  /** What a command that 中止 stopped did before it stopped, after STOPPED_PREFIX. */
  stopped: (result: ResultOf<N>, passedOver: number) => string;
  /** A failure is shown in an error box too, not only in the status line. */
  failureBox?: boolean;
}

/** A preview command whose records the user reviews before the command that acts runs. */
interface PreviewFlow<N extends CommandName> {
  command: N;
  args: (input: FlowInput) => ArgumentList<N>;
  title: string;
  rows: (records: ResultOf<N>) => PreviewRow[];
  /** The box and then the status line (else the one before) when the preview lists nothing. */
  nothingToDo: { message: string; status?: string };
  /** The preview runs long (it reads files): it shows how far it is, and 中止 stops it. */
  watched?: boolean;
  /** A preview of deletions: its rows with check boxes, the text above them and the button's label. */
  deletion?: { rows: (records: ResultOf<N>) => DeletionRow[]; message: string; executeLabel: string };
  execute: CommandFlow<MovingCommand>;
}

// Each entry is checked against its own command's argument and result types
// here; the table holds the entries under the types of any command.
function commandFlow<N extends MovingCommand>(flow: CommandFlow<N>): CommandFlow<MovingCommand> {
  return flow as unknown as CommandFlow<MovingCommand>;
}

function previewFlow<N extends CommandName>(flow: PreviewFlow<N>): PreviewFlow<CommandName> {
  return flow as unknown as PreviewFlow<CommandName>;
}

const excluded = ({ settings }: FlowInput) => settings.excludedPaths.value;
const organizeArgs = (input: FlowInput) => ({ prefix: input.settings.prefix.value, excluded: excluded(input) });
const classifyArgs = (input: FlowInput) => ({ ...organizeArgs(input), rules: input.settings.rules.value });

/** What an undo adds when some moved entries were no longer where they had been put. */
function notFound(passedOver: number): string {
  return passedOver > 0 ? `（${formatCount(passedOver)} 件は見つかりませんでした）` : '';
}

/** Emptying the trash, once the user has seen what it holds and said Yes. */
const RECYCLE_BIN_FLOW = commandFlow({
  command: 'empty_recycle_bin',
  args: () => [],
  report: (bytes) => ({
    text: `ごみ箱を空にしました (${formatSize(bytes)})。`,
    body: `整理完了: ごみ箱を空にしました (合計 ${formatSize(bytes)})。`,
  }),
  stopped: (bytes) => `ごみ箱から ${formatSize(bytes)} を削除しました。`,
});

/** The flows that run commands straight from a button, the context menu or the tray. */
const FLOWS = {
  delete: previewFlow({
    command: 'get_new_folder_preview',
    args: (input) => [{ excluded: excluded(input) }],
    title: '新しいフォルダーを削除',
    rows: () => [],
    deletion: {
      rows: (records) => records.map((item) => ({ name: item.filename, detail: '空のフォルダ' })),
      message: NEW_FOLDERS_MESSAGE,
      executeLabel: '削除する',
    },
    nothingToDo: { message: '削除する「新しいフォルダー」はありません。' },
    execute: commandFlow({
      command: 'delete_new_folders',
      args: (input) => [{ excluded: excluded(input), only: [...(input.chosen ?? [])] }],
      report: (count) => ({
        text: `${formatCount(count)} 個のフォルダを削除しました。`,
        body: `整理完了: ${formatCount(count)} 個の空の「新しいフォルダー」を削除しました。`,
      }),
      stopped: (count) => `${formatCount(count)} 個のフォルダを削除しました。`,
    }),
  }),
  organize: previewFlow({
    command: 'get_organization_preview',
    args: (input) => [organizeArgs(input)],
    title: CONTRACT_ACTIONS.organize.label,
    rows: (records) => records.map((item) => ({ from: item.filename, to: item.target_dir })),
    nothingToDo: { message: '整理が必要なファイルはありません。', status: '整理不要' },
    execute: commandFlow({
      command: 'organize_files',
      args: (input) => [organizeArgs(input)],
      report: (count) => ({
        text: `${formatCount(count)} 個のファイルを整理しました。`,
        body: `整理完了: ${formatCount(count)} 個のファイルを拡張子別に移動しました。`,
      }),
      stopped: (count) => `${formatCount(count)} 個のファイルを整理しました。`,
    }),
  }),
  classify: previewFlow({
    command: 'get_classification_preview',
    args: (input) => [classifyArgs(input)],
    title: 'フォルダを分類',
    rows: (records) => records.map((item) => ({ from: item.folder_name, to: item.category })),
    nothingToDo: { message: '分類可能なフォルダは見つかりませんでした。', status: '分類不要' },
    execute: commandFlow({
      command: 'classify_folders',
      args: (input) => [classifyArgs(input)],
      report: (count) => ({
        text: `${formatCount(count)} 個のフォルダを分類しました。`,
        body: `分類完了: ${formatCount(count)} 個のフォルダをプロジェクト種別ごとに整理しました。`,
      }),
      stopped: (count) => `${formatCount(count)} 個のフォルダを分類しました。`,
    }),
  }),
  duplicates: previewFlow({
    command: 'get_duplicate_preview',
    args: (input) => [{ excluded: excluded(input) }],
    title: CONTRACT_ACTIONS.duplicates.label,
    rows: () => [],
    watched: true,
    deletion: {
      rows: (records) =>
        records.map((item) => ({
          name: item.filename,
          detail: `元: ${item.base} · ${formatSize(item.size)}`,
          differs: !item.same_content,
        })),
      message: QUESTION_DELETE_DUPLICATES,
      executeLabel: '削除する',
    },
    nothingToDo: { message: '重複ファイルはありません。' },
    execute: commandFlow({
      command: 'delete_duplicate_files',
      args: (input) => [{ excluded: excluded(input), only: [...(input.chosen ?? [])] }],
      report: (count) => ({
        text: `${formatCount(count)} 個の重複ファイルを削除しました。`,
        body: `整理完了: ${formatCount(count)} 個の重複ファイルを削除しました。`,
      }),
      stopped: (count) => `${formatCount(count)} 個の重複ファイルを削除しました。`,
    }),
  }),
  undo: commandFlow({
    command: 'undo_last_operation',
    args: () => [],
    report: (count, passedOver) => ({
      text: `${formatCount(count)} 件の変更を元に戻しました。${notFound(passedOver)}`,
      body: `元に戻す完了: ${formatCount(count)} 件のファイルを元の場所へ戻しました。${notFound(passedOver)}`,
    }),
    stopped: (count, passedOver) =>
      `${formatCount(count)} 件の変更を元に戻しました。${notFound(passedOver)}残りはもう一度「${CONTRACT_ACTIONS.undo.label}」で戻せます。`,
    failureBox: true,
  }),
} satisfies Record<string, CommandFlow<MovingCommand> | PreviewFlow<CommandName>>;

type FlowName = keyof typeof FLOWS;

/** The name typed into the folder-name dialog, without the spaces around it. */
function todayFolderName(page: PageState): string {
  return page.today?.folderName.trim() ?? '';
}

/** The folder-name dialog's command. */
const TODAY_FLOW = commandFlow({
  command: 'organize_today_files',
  args: (input) => [
    {
      todayPrefix: input.settings.todayPrefix.value,
      folderName: todayFolderName(input.page),
      excluded: excluded(input),
    },
  ],
  report: (count) =>
    count === 0
      ? { text: 'フォルダのみ作成しました。', body: '整理完了: 対象ファイルがなかったため、フォルダのみ作成しました。' }
      : {
          text: `${formatCount(count)} 個のファイルを移動しました。`,
          body: `整理完了: ${formatCount(count)} 個の「今日」のファイルを整理しました。`,
        },
  stopped: (count) => `${formatCount(count)} 個のファイルを移動しました。`,
});

export function createFlows({ invoke, page, settings }: FlowDependencies) {
  // The boxes the flows wait on. While one is open, no flow starts: a tray
  // action shows the window, whose box comes to the front instead, and the
  // flow that waits goes on once it is answered. The action is held (the
  // latest one only) and starts once the flow that showed the box has ended.
  let openBoxes = 0;
  let held: (() => void | Promise<void>) | null = null;

  async function inBox<T>(shown: Promise<T>): Promise<T> {
    openBoxes++;
    try {
      return await shown;
    } finally {
      openBoxes--;
    }
  }

  async function ask(message: string): Promise<boolean> {
    try {
      return (await inBox(invoke('dialog:ask', { title: TITLE, message, kind: 'warning' }))) === true;
    } catch (error) {
      // A question that cannot be asked is not a Yes.
      console.error('The question box failed:', error);
      return false;
    }
  }

  async function showMessage(message: string, kind: 'info' | 'error'): Promise<void> {
    try {
      await inBox(invoke('dialog:message', { title: TITLE, message, kind }));
    } catch (error) {
      console.error('The message box failed:', error);
    }
  }

  /** Starts the held action, if any, once no box is open. */
  function startHeld(): void {
    if (openBoxes > 0 || held === null) return;
    const next = held;
    held = null;
    void track(next);
  }

  /** Runs `start`; when the flow it starts has ended, a held action starts. */
  async function track(start: () => void | Promise<void>): Promise<void> {
    try {
      await start();
    } finally {
      startHeld();
    }
  }

  /** `start`, held while a flow waits on a box, to start when that flow has ended. */
  function whenFree(start: () => void | Promise<void>): () => Promise<void> {
    return () => {
      if (openBoxes > 0) {
        held = start;
        return Promise.resolve();
      }
      return track(start);
    };
  }

  function notify(body: string): void {
    invoke('notification:notify', { title: TITLE, body }).catch((error: unknown) => {
      console.error('The notification failed:', error);
    });
  }

  function succeed({ text, body }: Report, batch?: number): void {
    page.setStatus(text);
    page.addHistoryEntry(text, undefined, false, batch);
    notify(body);
  }

  /** Runs one command; a failure is written to the status line and returned as `error`. */
  async function run<N extends CommandName>(
    name: N,
    ...args: ArgumentList<N>
  ): Promise<{ value: ResultOf<N> } | { error: unknown }> {
    try {
      return { value: await invoke(name, ...args) };
    } catch (error) {
      page.setStatus(errorText(error));
      return { error };
    }
  }

  /**
   * Asks, runs and reports; the command's result or error, or null when the
   * answer was not Yes or another command that moves or deletes runs. While
   * it runs the status line shows how far it is and 中止 may stop it.
   */
  async function runCommand(
    flow: CommandFlow<MovingCommand>,
    chosen?: readonly string[],
  ): Promise<{ value: unknown } | { error: unknown } | null> {
    if (page.work) return null;
    if (flow.question !== undefined && !(await ask(flow.question))) return null;
    if (page.work) return null; // started meanwhile, from the tray
    page.beginWork(COMMAND_WORK[flow.command].working);
    const result = await run(flow.command, ...flow.args({ settings, page, chosen })); // a failure is its value
    const passedOver = page.passedOver();
    const recorded = page.recordedMoves();
    // The program's record of what the run moved or deleted: the entry opens to it.
    const batch = page.recordedBatch();
    const stopped = page.endWork();
    if (!('value' in result)) {
      // The status line shows the error; what moved before it is undoable.
      if (recorded > 0)
        page.addHistoryEntry(
          `${FAILED_PART_WAY_PREFIX}${flow.stopped(recorded, 0)}${UNDO_HINT}`,
          undefined,
          false,
          batch,
        );
      if (flow.failureBox) await showMessage(String(result.error), 'error');
      return result;
    }
    if (stopped) {
      const text = `${STOPPED_PREFIX}${flow.stopped(result.value, passedOver)}`;
      succeed({ text, body: text }, batch);
    } else {
      succeed(flow.report(result.value, passedOver), batch);
    }
    return result;
  }

  /** Asks the running command to stop between two entries. */
  function stop(): void {
    invoke('run:stop').catch((error: unknown) => {
      console.error('Stopping the command failed:', error);
    });
  }

  /** Fetches the preview and opens the dialog, whose execute button runs the flow's command. */
  async function openPreview(flow: PreviewFlow<CommandName>): Promise<void> {
    if (page.work) return;
    // What a cancel puts back: a preview that replaces another one puts back
    // what stood before the first.
    const before = page.preview?.status?.before ?? page.statusText;
    const fetching = COMMAND_WORK[flow.command].working;
    if (flow.watched) page.beginWork(fetching);
    else page.setStatus(fetching);
    const preview = await run(flow.command, ...flow.args({ settings, page }));
    if (flow.watched && page.endWork() && 'value' in preview) {
      // Stopped by 中止 while it read the files: nothing is shown, nothing deleted.
      page.setStatus(STOPPED_PREFIX);
      return;
    }
    if (!('value' in preview)) return;
    const rows = flow.rows(preview.value);
    const deletionRows = flow.deletion?.rows(preview.value);
    if ((deletionRows ?? rows).length === 0) {
      await showMessage(flow.nothingToDo.message, 'info');
      page.setStatus(flow.nothingToDo.status ?? before);
      return;
    }
    page.openPreview(
      flow.title,
      rows,
      async (chosen) => {
        await runCommand(flow.execute, chosen);
      },
      { fetching, before },
      flow.deletion && deletionRows
        ? {
            choices: new DeletionChoices(deletionRows),
            message: flow.deletion.message,
            executeLabel: flow.deletion.executeLabel,
          }
        : undefined,
    );
  }

  /** Measures the trash first: an empty one is said so, a full one is asked about with what it holds. */
  async function emptyRecycleBin(): Promise<void> {
    if (page.work) return;
    const before = page.statusText;
    page.setStatus(COMMAND_WORK.get_recycle_bin_size.working);
    const size = await run('get_recycle_bin_size');
    if (!('value' in size)) return;
    page.setStatus(before);
    if (size.value.items === 0) {
      await showMessage('ごみ箱は空です。', 'info');
      return;
    }
    const held = `${formatCount(size.value.items)} 項目、${formatSize(size.value.bytes)}`;
    await runCommand({ ...RECYCLE_BIN_FLOW, question: `${QUESTION_EMPTY_RECYCLE_BIN}\n${held}` });
  }

  function start(flow: CommandFlow<MovingCommand> | PreviewFlow<CommandName>): () => Promise<void> {
    if ('rows' in flow) return () => openPreview(flow);
    return async () => {
      await runCommand(flow);
    };
  }

  const started = Object.fromEntries(
    Object.entries(FLOWS).map(([name, flow]) => [name, whenFree(start(flow))]),
  ) as Record<FlowName, () => Promise<void>>;

  function openToday(): void {
    if (page.work) return;
    page.openTodayDialog();
  }

  async function runToday(): Promise<void> {
    const draft = page.today;
    const name = todayFolderName(page);
    if (draft === null || name === '') return;
    // A name the page can tell is refused is not sent; the dialog says why.
    const problem = folderNameProblem(name);
    if (problem !== null) {
      page.setStatus(errorText(problem));
      return;
    }
    const sent = draft.folderName;
    const result = await runCommand(TODAY_FLOW);
    // On failure the dialog stays open with the typed name and the error under it.
    if (result !== null && 'error' in result) {
      draft.failure = { folderName: sent, text: errorText(result.error) };
    } else {
      page.closeTodayDialog();
    }
  }

  function cancelToday(): void {
    page.closeTodayDialog();
  }

  function openSettings(): void {
    page.openSettings();
  }

  return {
    ...started,
    empty: whenFree(emptyRecycleBin),
    stop,
    today: whenFree(openToday),
    runToday,
    cancelToday,
    settings: whenFree(openSettings),
  };
}

export type Flows = ReturnType<typeof createFlows>;
