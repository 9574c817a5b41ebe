import { flushSync } from 'svelte';
import { describe, expect, it, vi } from 'vitest';
import { PersistedSetting, type StoreEnvironment } from './persisted-setting.svelte';

function environment(initial: Record<string, string> = {}): StoreEnvironment & { writes: [string, string][] } {
  const data = new Map(Object.entries(initial));
  const writes: [string, string][] = [];
  const storage = {
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => {
      writes.push([key, value]);
      data.set(key, value);
    },
  } as Storage;
  return { storage, events: new EventTarget(), writes };
}

function storageEvent(key: string | null, newValue: string | null): Event {
  return Object.assign(new Event('storage'), { key, newValue, storageArea: null });
}

describe('loading a setting', () => {
  it.each([
    ['missing', undefined, 'fallback'],
    ['JSON null', 'null', 'fallback'],
    ['a JSON text', '"stored"', 'stored'],
    ['an empty JSON text', '""', ''],
  ])('%s reads as expected', (_case, text, expected) => {
    const env = environment(text === undefined ? {} : { k: text });
    expect(new PersistedSetting('k', () => 'fallback', env).value).toBe(expected);
    expect(env.writes).toEqual([]);
  });

  it('gives the default for text that is not JSON, and says so on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment({ k: '◇' });
    expect(new PersistedSetting('k', () => 'fallback', env).value).toBe('fallback');
    expect(error).toHaveBeenCalled();
    expect(env.writes).toEqual([]);
    error.mockRestore();
  });

  it('takes a value of another shape as it is', () => {
    const env = environment({ k: '5' });
    expect(new PersistedSetting<string[]>('k', () => [], env).value).toBe(5);
  });

  it('gives each store a fresh default, so changing one cannot change the next', () => {
    const env = environment();
    const first = new PersistedSetting('k', () => ['a'], env);
    first.value.push('b');
    expect(new PersistedSetting('k', () => ['a'], env).value).toEqual(['a']);
  });
});

describe('saving a setting', () => {
  it('writes the JSON text of the whole value at every change, and what reads it sees each value', () => {
    const env = environment();
    const store = new PersistedSetting('k', () => [] as string[], env);
    const seen: string[][] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(store.value));
    });
    flushSync();
    store.value = ['a'];
    flushSync();
    store.value = [...store.value, 'b'];
    flushSync();
    stop();
    expect(env.writes).toEqual([
      ['k', '["a"]'],
      ['k', '["a","b"]'],
    ]);
    expect(seen).toEqual([[], ['a'], ['a', 'b']]);
  });

  it('keeps a value whose write fails in force for the page', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment();
    env.storage.setItem = () => {
      throw new Error('quota');
    };
    const store = new PersistedSetting('k', () => 'x', env);
    store.value = 'y';
    expect(store.value).toBe('y');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('changes from another window', () => {
  it('takes over a new text of its key without writing it back, and what reads it sees it', () => {
    const env = environment();
    const store = new PersistedSetting('k', () => 'x', env);
    const seen: string[] = [];
    const stop = $effect.root(() => {
      $effect(() => void seen.push(store.value));
    });
    flushSync();
    env.events.dispatchEvent(storageEvent('k', '"from elsewhere"'));
    flushSync();
    stop();
    expect(store.value).toBe('from elsewhere');
    expect(seen).toEqual(['x', 'from elsewhere']);
    expect(env.writes).toEqual([]);
  });

  it.each([
    ['another key', 'other', '"y"'],
    ['a removed key', 'k', null],
    ['an empty text', 'k', ''],
    ['a cleared storage', null, null],
  ])('ignores %s', (_case, key, newValue) => {
    const env = environment();
    const store = new PersistedSetting('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent(key, newValue));
    expect(store.value).toBe('x');
  });

  it('ignores text that is not JSON, with a note on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment();
    const store = new PersistedSetting('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent('k', '{broken'));
    expect(store.value).toBe('x');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });

  it('reads JSON null as the default, as at load', () => {
    const env = environment({ k: '"stored"' });
    const store = new PersistedSetting('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent('k', 'null'));
    expect(store.value).toBe('x');
  });
});
