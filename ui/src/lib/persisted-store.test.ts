import { describe, expect, it, vi } from 'vitest';
import { persistedStore, type StoreEnvironment } from './persisted-store';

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
    expect(persistedStore('k', () => 'fallback', env).get()).toBe(expected);
    expect(env.writes).toEqual([]);
  });

  it('gives the default for text that is not JSON, and says so on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment({ k: '◇' });
    expect(persistedStore('k', () => 'fallback', env).get()).toBe('fallback');
    expect(error).toHaveBeenCalled();
    expect(env.writes).toEqual([]);
    error.mockRestore();
  });

  it('takes a value of another shape as it is', () => {
    const env = environment({ k: '5' });
    expect(persistedStore<string[]>('k', () => [], env).get()).toBe(5);
  });

  it('gives each store a fresh default, so changing one cannot change the next', () => {
    const env = environment();
    const first = persistedStore('k', () => ['a'], env);
    first.get().push('b');
    expect(persistedStore('k', () => ['a'], env).get()).toEqual(['a']);
  });
});

describe('saving a setting', () => {
  it('writes the JSON text of the whole value at every change and tells subscribers', () => {
    const env = environment();
    const store = persistedStore('k', () => [] as string[], env);
    const seen: string[][] = [];
    store.subscribe((value) => seen.push(value));
    store.set(['a']);
    store.update((value) => [...value, 'b']);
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
    const store = persistedStore('k', () => 'x', env);
    store.set('y');
    expect(store.get()).toBe('y');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('changes from another window', () => {
  it('takes over a new text of its key without writing it back', () => {
    const env = environment();
    const store = persistedStore('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent('k', '"from elsewhere"'));
    expect(store.get()).toBe('from elsewhere');
    expect(env.writes).toEqual([]);
  });

  it.each([
    ['another key', 'other', '"y"'],
    ['a removed key', 'k', null],
    ['an empty text', 'k', ''],
    ['a cleared storage', null, null],
  ])('ignores %s', (_case, key, newValue) => {
    const env = environment();
    const store = persistedStore('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent(key, newValue));
    expect(store.get()).toBe('x');
  });

  it('ignores text that is not JSON, with a note on the console', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const env = environment();
    const store = persistedStore('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent('k', '{broken'));
    expect(store.get()).toBe('x');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });

  it('reads JSON null as the default, as at load', () => {
    const env = environment({ k: '"stored"' });
    const store = persistedStore('k', () => 'x', env);
    env.events.dispatchEvent(storageEvent('k', 'null'));
    expect(store.get()).toBe('x');
  });
});
