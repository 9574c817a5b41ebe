import { describe, expect, it } from 'vitest';
import { fails, fakeInvoke } from '../../test/fake-invoke';
import {
  autoConfiguration,
  showAutoOrganized,
  autoStateText,
  showAutoStopped,
  showAutoWatching,
  StartAtLoginSwitch,
  tellAutoOrganize,
} from './auto-organize';
import { PageState } from './page-state.svelte';
import { createSettings } from './settings';

describe('automatic batches on the page', () => {
  // When the batch ended, which may be long before the page hears of it.
  const at = new Date(2026, 11, 30, 9, 41, 7).getTime();
  it.each([
    {
      batch: { moved: 3, failed: 0, errors: [], at },
      history: ['3 個のファイルを自動で整理しました。'],
      status: '3 個のファイルを自動で整理しました。',
    },
    {
      batch: { moved: 1, failed: 2, errors: ['x: denied', 'y: denied'], at },
      history: ['1 個のファイルを自動で整理しました。2 個は整理できませんでした。'],
      status: 'エラー: x: denied',
    },
    {
      batch: { moved: 0, failed: 1, errors: ['x: denied'], at },
      history: ['1 個のファイルを整理できませんでした。'],
      status: 'エラー: x: denied',
    },
    // Files that failed before, tried again and failing again: nothing new to say.
    { batch: { moved: 0, failed: 4, errors: [], at }, history: [], status: '待機中' },
  ])('show $batch.moved moved and $batch.failed failures', ({ batch, history, status }) => {
    const page = new PageState();
    showAutoOrganized(page, batch);
    expect(page.historyLog.map((entry) => [entry.time, entry.msg, entry.auto])).toEqual(
      history.map((msg) => ['09:41:07', msg, true]),
    );
    expect(page.statusText).toBe(status);
  });

  it('the mark comes back with a page loaded again', () => {
    const page = new PageState();
    page.restore({
      status: 's',
      view: 'main',
      history: [
        { time: '10:00:00', msg: 'a', auto: true },
        { time: '09:00:00', msg: 'b' },
      ],
    });
    expect(page.historyLog.map((entry) => entry.auto === true)).toEqual([true, false]);
  });

  it('a user entry is not marked automatic; an ended watch shows its error', () => {
    const page = new PageState();
    page.addHistoryEntry('1 個のファイルを整理しました。');
    expect(page.historyLog[0]?.auto).toBeUndefined();
    showAutoStopped(page, { error: 'デスクトップが見つかりません' });
    expect(page.statusText).toBe('エラー: デスクトップが見つかりません');
  });

  it('the switch says whether it watches or waits, and the status line when it resumes', () => {
    const page = new PageState();
    showAutoWatching(page);
    expect(page.statusText).toBe('待機中');
    expect(autoStateText(page.autoWaiting)).toBe('監視中');
    showAutoStopped(page, { error: 'デスクトップディレクトリが見つかりません' });
    expect(autoStateText(page.autoWaiting)).toBe('待機中: デスクトップディレクトリが見つかりません');
    showAutoWatching(page);
    expect(page.statusText).toBe('デスクトップの監視を再開しました。');
    expect(autoStateText(page.autoWaiting)).toBe('監視中');
  });

  it('tells the program the switch with the current prefix and exclusions; a refusal shows', async () => {
    const settings = createSettings();
    expect(autoConfiguration(settings)).toEqual({ enabled: false, prefix: '◇', excluded: [] });
    settings.autoOrganize.value = true;
    settings.excludedPaths.value = ['/d/keep'];
    expect(autoConfiguration(settings)).toEqual({ enabled: true, prefix: '◇', excluded: ['/d/keep'] });
    const page = new PageState();
    const backend = fakeInvoke({ 'auto:configure': fails('no') });
    await tellAutoOrganize(backend.invoke, page, settings);
    expect(page.statusText).toBe('エラー: no');
  });
});

describe('the login switch', () => {
  const sets = (backend: ReturnType<typeof fakeInvoke>) =>
    backend.calls.filter((call) => call.name === 'autostart:set').map((call) => call.args);

  it.each([
    { what: 'an entry the user deleted stays deleted', stored: true, entry: false },
    { what: 'an entry of this program shows on', stored: false, entry: true },
    { what: 'no entry shows off', stored: false, entry: false },
    { what: 'an entry shows on', stored: true, entry: true },
  ])('at start: $what, and nothing is written', async ({ stored, entry }) => {
    const backend = fakeInvoke({ 'autostart:get': entry });
    const setting = { value: stored };
    const login = new StartAtLoginSwitch(backend.invoke, new PageState(), setting);
    await login.changed(stored); // the effect's first run, before the entry is read
    await login.load();
    await login.changed(setting.value); // the effect again, for the value read
    expect(setting.value).toBe(entry);
    expect(sets(backend)).toEqual([]);
  });

  it('tells each change the user makes, once', async () => {
    const backend = fakeInvoke({ 'autostart:get': false });
    const setting = { value: false };
    const login = new StartAtLoginSwitch(backend.invoke, new PageState(), setting);
    await login.load();
    await login.changed(true);
    await login.changed(true);
    await login.changed(false);
    expect(sets(backend)).toEqual([{ enabled: true }, { enabled: false }]);
  });

  it('keeps the stored state when the entry cannot be read, and says why', async () => {
    const backend = fakeInvoke({ 'autostart:get': fails('no such facility') });
    const page = new PageState();
    const setting = { value: true };
    const login = new StartAtLoginSwitch(backend.invoke, page, setting);
    await login.load();
    expect(setting.value).toBe(true);
    expect(page.statusText).toBe('エラー: no such facility');
    await login.changed(false);
    expect(sets(backend)).toEqual([{ enabled: false }]);
  });
});
