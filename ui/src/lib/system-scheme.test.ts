import { describe, expect, it, vi } from 'vitest';
import { followSystemScheme, initialSystemPrefersDark } from './system-scheme';

function sources(answer: Promise<unknown>) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const cancelled: string[] = [];
  const media = new EventTarget() as MediaQueryList;
  return {
    handlers,
    cancelled,
    media,
    value: {
      invoke: (() => answer) as never,
      listen: (async (name: string, handler: (payload: unknown) => void) => {
        handlers.set(name, handler);
        return () => void cancelled.push(name);
      }) as never,
      media,
    },
  };
}

function mediaChange(matches: boolean): Event {
  return Object.assign(new Event('change'), { matches });
}

describe('following the system colour scheme', () => {
  it("takes the shell's value, its change events and the web view's own reports", async () => {
    const s = sources(Promise.resolve('dark'));
    const seen: boolean[] = [];
    followSystemScheme(s.value, (dark) => seen.push(dark));
    await vi.waitFor(() => expect(seen).toEqual([true]));
    s.handlers.get('appearance:color-scheme-changed')?.('light');
    s.media.dispatchEvent(mediaChange(true));
    expect(seen).toEqual([true, false, true]);
  });

  it('ignores payloads other than "dark" and "light"', async () => {
    const s = sources(Promise.resolve(42));
    const seen: boolean[] = [];
    followSystemScheme(s.value, (dark) => seen.push(dark));
    await Promise.resolve();
    s.handlers.get('appearance:color-scheme-changed')?.(null);
    expect(seen).toEqual([]);
  });

  it('stops following, also for an answer that comes late', async () => {
    let answer: (value: string) => void = () => {};
    const s = sources(new Promise((resolve) => (answer = resolve)));
    const seen: boolean[] = [];
    const stop = followSystemScheme(s.value, (dark) => seen.push(dark));
    await vi.waitFor(() => expect(s.handlers.size).toBe(1));
    stop();
    answer('dark');
    s.media.dispatchEvent(mediaChange(true));
    await Promise.resolve();
    expect(seen).toEqual([]);
    expect(s.cancelled).toEqual(['appearance:color-scheme-changed']);
  });

  it('goes on with what the web view reports when the shell cannot answer', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const s = sources(Promise.reject('Command appearance:color_scheme not found'));
    const seen: boolean[] = [];
    followSystemScheme(s.value, (dark) => seen.push(dark));
    s.media.dispatchEvent(mediaChange(true));
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(seen).toEqual([true]);
    error.mockRestore();
  });
});

describe('the scheme before the shell has answered', () => {
  it.each([
    ['dark', false, true],
    ['light', true, false],
    [undefined, true, true],
    [undefined, false, false],
    ['sepia', true, true],
    [1, false, false],
  ])('with %s stated by the shell and the view reporting dark %s is dark: %s', (stated, viewDark, dark) => {
    window.tidexSystemScheme = stated;
    try {
      expect(initialSystemPrefersDark({ matches: viewDark } as MediaQueryList)).toBe(dark);
    } finally {
      delete window.tidexSystemScheme;
    }
  });
});
