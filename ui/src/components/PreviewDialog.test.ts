import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/svelte';
import PreviewDialog from './PreviewDialog.svelte';
import { DeletionChoices, PageState } from '../lib/page-state.svelte';

describe('the preview dialog opens with the focus', () => {
  it.each([
    ['on 実行する for a preview that moves', false, '実行する'],
    ['on キャンセル for a preview that deletes', true, 'キャンセル'],
  ])('%s', async (_case, deletes, button) => {
    const page = new PageState();
    page.openPreview(
      '重複ファイルを削除',
      [{ from: 'a (1).txt', to: 'a.txt' }],
      () => Promise.resolve(),
      undefined,
      deletes
        ? {
            choices: new DeletionChoices([{ name: 'a (1).txt', detail: '元: a.txt' }]),
            message: '削除しますか？',
            executeLabel: '削除する',
          }
        : undefined,
    );
    render(PreviewDialog, { preview: page.preview!, page, covered: false });
    await Promise.resolve();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: button }));
  });
});
