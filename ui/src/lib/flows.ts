// The seven actions of the page. Each may ask or preview first, calls its
// commands with the settings as stored at the moment of the call, and reports
// progress, result or failure in the status line, the history panel and a
// system notification.

import type { ArgumentList, Commands, ResultOf } from './commands';
import { formatSize } from './format-size';
import type { Invoke } from './ipc';
import type { PageState } from './page-state.svelte';
import type { CategoryRule, Settings } from './settings';

export interface FlowDependencies {
  invoke: Invoke;
  page: PageState;
  settings: Settings;
}

const TITLE = 'Tidex';

export const QUESTION_DELETE_NEW_FOLDERS = '「新しいフォルダー」をすべて削除しますか？';
export const QUESTION_EMPTY_RECYCLE_BIN = 'ごみ箱を完全に空にしますか？';
export const QUESTION_DELETE_DUPLICATES =
  '重複ファイル（「〜のコピー」「〜 (1)」など）を削除しますか？\n※元のファイルが存在する場合のみ削除されます。';

export function errorText(error: unknown): string {
  return `エラー: ${String(error)}`;
}

export function createFlows({ invoke, page, settings }: FlowDependencies) {
  async function ask(message: string): Promise<boolean> {
    try {
      return (await invoke('dialog:ask', { title: TITLE, message, kind: 'warning' })) === true;
    } catch (error) {
      // A question that cannot be asked is not a Yes.
      console.error('The question box failed:', error);
      return false;
    }
  }

  async function showMessage(message: string, kind: 'info' | 'error'): Promise<void> {
    try {
      await invoke('dialog:message', { title: TITLE, message, kind });
    } catch (error) {
      console.error('The message box failed:', error);
    }
  }

  function notify(body: string): void {
    invoke('notification:notify', { title: TITLE, body }).catch((error: unknown) => {
      console.error('The notification failed:', error);
    });
  }

  function succeed(resultText: string, notificationBody: string): void {
    page.setStatus(resultText);
    page.addHistoryEntry(resultText);
    notify(notificationBody);
  }

  function excluded(): string[] {
    return settings.excludedPaths.value;
  }

  function rules(): CategoryRule[] {
    return settings.rules.value;
  }

  /** Runs one command; a failure is written to the status line and returned as `error`. */
  async function run<N extends keyof Commands>(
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

  async function deleteNewFolders(): Promise<void> {
    if (!(await ask(QUESTION_DELETE_NEW_FOLDERS))) return;
    page.setStatus('削除中...');
    const result = await run('delete_new_folders', { excluded: excluded() });
    if (!('value' in result)) return;
    const count = String(result.value);
    succeed(`${count} 個のフォルダを削除しました。`, `整理完了: ${count} 個の空の「新しいフォルダー」を削除しました。`);
  }

  async function executeOrganize(): Promise<void> {
    page.setStatus('整理中...');
    const result = await run('organize_files', { prefix: settings.prefix.value, excluded: excluded() });
    if (!('value' in result)) return;
    const count = String(result.value);
    succeed(`${count} 個のファイルを整理しました。`, `整理完了: ${count} 個のファイルを拡張子別に移動しました。`);
  }

  async function organize(): Promise<void> {
    page.setStatus('プレビューを取得中...');
    const preview = await run('get_organization_preview', {
      prefix: settings.prefix.value,
      excluded: excluded(),
    });
    if (!('value' in preview)) return;
    if (preview.value.length === 0) {
      await showMessage('整理が必要なファイルはありません。', 'info');
      page.setStatus('整理不要');
      return;
    }
    const rows = preview.value.map((item) => ({ from: item.filename, to: item.target_dir }));
    page.openPreview('拡張子ごとに整理', rows, executeOrganize);
  }

  async function executeClassify(): Promise<void> {
    page.setStatus('分類中...');
    const result = await run('classify_folders', {
      prefix: settings.prefix.value,
      excluded: excluded(),
      rules: rules(),
    });
    if (!('value' in result)) return;
    const count = String(result.value);
    succeed(
      `${count} 個のフォルダを分類しました。`,
      `分類完了: ${count} 個のフォルダをプロジェクト種別ごとに整理しました。`,
    );
  }

  async function classify(): Promise<void> {
    page.setStatus('分類のプレビューを取得中...');
    const preview = await run('get_classification_preview', {
      prefix: settings.prefix.value,
      excluded: excluded(),
      rules: rules(),
    });
    if (!('value' in preview)) return;
    if (preview.value.length === 0) {
      await showMessage('分類可能なフォルダは見つかりませんでした。', 'info');
      page.setStatus('分類不要');
      return;
    }
    const rows = preview.value.map((item) => ({ from: item.folder_name, to: item.category }));
    page.openPreview('フォルダを分類', rows, executeClassify);
  }

  function openToday(): void {
    page.openTodayDialog();
  }

  async function runToday(): Promise<void> {
    const folderName = page.today?.folderName.trim() ?? '';
    if (folderName === '') return;
    page.setStatus('今日のファイルを整理中...');
    const result = await run('organize_today_files', {
      todayPrefix: settings.todayPrefix.value,
      folderName,
      excluded: excluded(),
    });
    // On failure the dialog stays open with the typed name.
    if (!('value' in result)) return;
    page.closeTodayDialog();
    if (result.value === 0) {
      succeed('フォルダのみ作成しました。', '整理完了: 対象ファイルがなかったため、フォルダのみ作成しました。');
    } else {
      const count = String(result.value);
      succeed(`${count} 個のファイルを移動しました。`, `整理完了: ${count} 個の「今日」のファイルを整理しました。`);
    }
  }

  function cancelToday(): void {
    page.closeTodayDialog();
  }

  async function emptyRecycleBin(): Promise<void> {
    if (!(await ask(QUESTION_EMPTY_RECYCLE_BIN))) return;
    page.setStatus('ごみ箱を空にしています...');
    const result = await run('empty_recycle_bin');
    if (!('value' in result)) return;
    const size = formatSize(result.value);
    succeed(`ごみ箱を空しました (${size})。`, `整理完了: ごみ箱を空にしました (合計 ${size})。`);
  }

  async function deleteDuplicates(): Promise<void> {
    if (!(await ask(QUESTION_DELETE_DUPLICATES))) return;
    page.setStatus('重複ファイルを削除中...');
    const result = await run('delete_duplicate_files', { excluded: excluded() });
    if (!('value' in result)) return;
    const count = String(result.value);
    succeed(`${count} 個の重複ファイルを削除しました。`, `整理完了: ${count} 個の重複ファイルを削除しました。`);
  }

  async function undo(): Promise<void> {
    page.setStatus('元に戻しています...');
    const result = await run('undo_last_operation');
    if (!('value' in result)) {
      await showMessage(String(result.error), 'error');
      return;
    }
    const count = String(result.value);
    succeed(`${count} 件の変更を元に戻しました。`, `元に戻す完了: ${count} 件のファイルを元の場所へ戻しました。`);
  }

  function openSettings(): void {
    page.openSettings();
  }

  return {
    deleteNewFolders,
    organize,
    classify,
    openToday,
    runToday,
    cancelToday,
    emptyRecycleBin,
    deleteDuplicates,
    undo,
    openSettings,
  };
}

export type Flows = ReturnType<typeof createFlows>;
