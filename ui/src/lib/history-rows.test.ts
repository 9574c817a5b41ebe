import { describe, expect, it } from 'vitest';
import { HISTORY_FETCH_DELAY_MS, HISTORY_PAGE_SIZE, HistoryRowSource, type FetchRows } from './history-rows.svelte';
import type { HistoryRows } from './history-calls';
import { fakeRecord } from '../../test/fake-history';

/** A fetch whose answers come only when the test lets them, with the calls it was asked. */
function heldFetch(answer: (first: number, count: number) => HistoryRows | null) {
  const asked: { first: number; count: number; resolve: () => void }[] = [];
  const fetch: FetchRows = (first, count) =>
    new Promise((resolve) => asked.push({ first, count, resolve: () => resolve(answer(first, count)) }));
  return { fetch, asked };
}

/** Lets the timers due and the answers given run. */
const settle = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));
const record = fakeRecord(1, 100_000);
const answer = (first: number, count: number) => record({ batch: 1, first, count });

describe('the rows of a record', () => {
  it('asks for the first page, then only for the pages near the drawn window', async () => {
    const { fetch, asked } = heldFetch(answer);
    const source = new HistoryRowSource(fetch, 0);
    expect(asked.map(({ first, count }) => [first, count])).toEqual([[0, HISTORY_PAGE_SIZE]]);
    expect(source.state).toEqual({ phase: 'loading' });
    source.show(0, 20);
    asked[0]!.resolve();
    await settle();
    expect(source.state).toEqual({ phase: 'ready', kind: 'moves', total: 100_000 });
    expect(source.row(0)?.filename).toBe('file-0.pdf');
    expect(source.row(HISTORY_PAGE_SIZE - 1)?.filename).toBe(`file-${HISTORY_PAGE_SIZE - 1}.pdf`);
    // The next page is asked for ahead of the window; nothing further.
    expect(asked.map(({ first }) => first)).toEqual([0, HISTORY_PAGE_SIZE]);
    expect(source.row(HISTORY_PAGE_SIZE)).toBeUndefined();
  });

  it('holds a few pages at most, however far the window travels', async () => {
    const asked: number[] = [];
    const source = new HistoryRowSource(async (first, count) => {
      asked.push(first);
      expect(count).toBeLessThanOrEqual(1000);
      return answer(first, count);
    }, 0);
    await settle();
    for (let first = 0; first < 100_000; first += 997) {
      source.show(first, first + 20);
      await settle();
      expect(source.row(first)?.filename).toBe(`file-${first}.pdf`);
      expect(source.heldPages().length).toBeLessThanOrEqual(4);
    }
    // From one end to the other: only the last pages are asked for and kept.
    source.show(99_990, 100_000);
    await settle();
    expect(source.row(99_999)?.filename).toBe('file-99999.pdf');
    expect(source.heldPages()).toEqual([498, 499]);
    expect(source.row(0)).toBeUndefined();
  });

  it('does not keep a page that answers after the window has left it', async () => {
    const { fetch, asked } = heldFetch(answer);
    const source = new HistoryRowSource(fetch, 0);
    asked[0]!.resolve();
    await settle();
    source.show(50_000, 50_020);
    await settle();
    const far = asked.find(({ first }) => first === 50_000)!;
    source.show(0, 20);
    far.resolve();
    await settle();
    expect(source.heldPages()).not.toContain(50_000 / HISTORY_PAGE_SIZE);
  });

  it('asks for the pages of a window only once it rests, not for those it passes on the way', async () => {
    const asked: number[] = [];
    const source = new HistoryRowSource(async (first, count) => {
      asked.push(first);
      return answer(first, count);
    });
    await settle();
    // A drag of the scroll bar to the end, a frame at a time.
    for (let first = 0; first < 100_000; first += 5_000) {
      source.show(first, first + 20);
      await settle(HISTORY_FETCH_DELAY_MS / 5);
    }
    source.show(99_990, 100_000);
    await settle(HISTORY_FETCH_DELAY_MS + 10);
    expect(asked).toEqual([0, HISTORY_PAGE_SIZE, 99_600, 99_800]);
    expect(source.row(99_999)?.filename).toBe('file-99999.pdf');
  });

  it('says so when the program no longer keeps the record, at once or later', async () => {
    const gone = new HistoryRowSource(async () => null);
    await settle();
    expect(gone.state).toEqual({ phase: 'gone' });

    let kept = true;
    const undone = new HistoryRowSource(async (first, count) => (kept ? answer(first, count) : null), 0);
    await settle();
    undone.show(0, 20);
    await settle();
    expect(undone.row(3)?.filename).toBe('file-3.pdf');
    kept = false;
    undone.show(5_000, 5_020);
    await settle();
    expect(undone.state).toEqual({ phase: 'gone' });
    expect(undone.row(3)).toBeUndefined();
  });

  it('shows the failure of its first page, and drops answers once closed', async () => {
    const failing = new HistoryRowSource(() => Promise.reject(new Error('disk gone')));
    await settle();
    expect(failing.state).toMatchObject({ phase: 'failed' });

    const { fetch, asked } = heldFetch(answer);
    const closed = new HistoryRowSource(fetch, 0);
    closed.close();
    asked[0]!.resolve();
    await settle();
    expect(closed.state).toEqual({ phase: 'loading' });
    expect(closed.heldPages()).toEqual([]);
  });
});
