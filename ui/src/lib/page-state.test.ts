import { describe, expect, it, vi } from 'vitest';
import { formatClockTime, PageState, PROGRESS_DELAY_MS } from './page-state.svelte';

describe('the history panel', () => {
  it('keeps the 50 newest of 51 entries, newest first', () => {
    const page = new PageState();
    for (let i = 1; i <= 51; i++) page.addHistoryEntry(`run ${i}`);
    expect(page.historyLog).toHaveLength(50);
    expect(page.historyLog[0]?.msg).toBe('run 51');
    expect(page.historyLog.at(-1)?.msg).toBe('run 2');
    expect(new Set(page.historyLog.map((entry) => entry.id)).size).toBe(50);
  });

  it.each([
    [new Date(2026, 0, 2, 9, 5, 3), '09:05:03'],
    [new Date(2026, 0, 2, 23, 59, 59), '23:59:59'],
    [new Date(2026, 0, 2, 0, 0, 0), '00:00:00'],
  ])('stamps %s as %s', (date, text) => {
    expect(formatClockTime(date)).toBe(text);
  });
});

describe('the preview slot', () => {
  it('runs the action of the preview shown last', async () => {
    const page = new PageState();
    const ran: string[] = [];
    page.openPreview('first', [{ from: 'a', to: 'b' }], async () => void ran.push('first'));
    page.openPreview('second', [], async () => void ran.push('second'));
    expect(page.preview?.title).toBe('second');
    await page.executePreview();
    expect(ran).toEqual(['second']);
    expect(page.preview).toBeNull();
  });

  it('holds the rows as given, not as a reactive copy, and lets them go when the dialog closes', async () => {
    const page = new PageState();
    const rows = Array.from({ length: 3 }, (_, i) => ({ from: `f${i}`, to: 'd' }));
    page.openPreview('organise', rows, async () => {});
    expect(page.preview?.rows).toBe(rows);
    page.cancelPreview();
    expect(page.preview).toBeNull();
    page.openPreview('organise', rows, async () => {});
    await page.executePreview();
    expect(page.preview).toBeNull();
  });
});

describe('the context menu', () => {
  it('hides keeping its place', () => {
    const page = new PageState();
    page.showContextMenu(12, 34);
    page.hideContextMenu();
    expect(page.contextMenu).toEqual({ show: false, x: 12, y: 34 });
  });
});

describe('a running command in the status line', () => {
  it('shows its label, then its figures once it has run 300 ms', () => {
    vi.useFakeTimers();
    try {
      const page = new PageState();
      page.beginWork('整理中...');
      page.reportProgress(12345, 150000);
      expect(page.statusText).toBe('整理中...');
      vi.advanceTimersByTime(PROGRESS_DELAY_MS - 1);
      expect(page.statusText).toBe('整理中...');
      vi.advanceTimersByTime(1);
      expect(page.statusText).toBe('整理中... 12,345 / 150,000');
      page.reportProgress(150000, 150000);
      expect(page.statusText).toBe('整理中... 150,000 / 150,000');
      expect(page.endWork()).toBe(false);
      expect(page.work).toBeNull();
      // A report that comes after the answer changes nothing.
      page.setStatus('150000 個のファイルを整理しました。');
      page.reportProgress(1, 2);
      expect(page.statusText).toBe('150000 個のファイルを整理しました。');
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps the label while no total is known, and tells a stop at the end of that run only', () => {
    vi.useFakeTimers();
    try {
      const page = new PageState();
      page.beginWork('元に戻しています...');
      vi.advanceTimersByTime(PROGRESS_DELAY_MS);
      expect(page.statusText).toBe('元に戻しています...');
      page.reportProgress(0, 4);
      expect(page.statusText).toBe('元に戻しています... 0 / 4');
      page.markStopped();
      expect(page.endWork()).toBe(true);
      page.markStopped(); // nothing runs: nothing to mark
      page.beginWork('削除中...');
      expect(page.endWork()).toBe(false);
      // The first run's timer does not show figures in the second.
      page.beginWork('整理中...');
      page.reportProgress(1, 9);
      expect(page.statusText).toBe('整理中...');
      page.endWork();
    } finally {
      vi.useRealTimers();
    }
  });
});
