// A value store kept in the page's local storage under one key, as the JSON
// text of the whole value. It follows Svelte's store contract, so components
// read it as `$store`; `get()` gives the value at this moment.

import { writable, type Readable } from 'svelte/store';

export interface PersistedStore<T> extends Readable<T> {
  readonly key: string;
  get(): T;
  set(value: T): void;
  update(change: (value: T) => T): void;
}

export interface StoreEnvironment {
  storage: Storage;
  /** Where the storage's change notifications from other windows arrive. */
  events: EventTarget;
}

function browserEnvironment(): StoreEnvironment {
  return { storage: window.localStorage, events: window };
}

/**
 * Reads the key once: a missing text, a text that is not JSON, or JSON null
 * give the default. Nothing is written at load; a value is stored only when
 * it is first changed.
 */
function loadValue<T>(storage: Storage, key: string, fallback: () => T): T {
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch (error) {
    console.error(`Reading setting ${key} failed:`, error);
    return fallback();
  }
  if (text === null) return fallback();
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed === null ? fallback() : (parsed as T);
  } catch (error) {
    console.error(`Setting ${key} is not valid JSON:`, error);
    return fallback();
  }
}

export function persistedStore<T>(
  key: string,
  defaultValue: () => T,
  environment: StoreEnvironment = browserEnvironment(),
): PersistedStore<T> {
  const { storage, events } = environment;
  let current = loadValue(storage, key, defaultValue);
  const inner = writable(current);

  function show(value: T): void {
    current = value;
    inner.set(value);
  }

  function set(value: T): void {
    show(value);
    try {
      storage.setItem(key, JSON.stringify(value));
    } catch (error) {
      // The new value stays in force for this page only.
      console.error(`Saving setting ${key} failed:`, error);
    }
  }

  // Changes made by other pages of the same origin: taken over, not written
  // back. JSON null reads as the default, as it does at load.
  events.addEventListener('storage', (event) => {
    const change = event as StorageEvent;
    if (change.key !== key || !change.newValue) return;
    if (change.storageArea && change.storageArea !== storage) return;
    try {
      const parsed: unknown = JSON.parse(change.newValue);
      show(parsed === null ? defaultValue() : (parsed as T));
    } catch (error) {
      console.error(`Changed setting ${key} is not valid JSON:`, error);
    }
  });

  return {
    key,
    subscribe: inner.subscribe,
    get: () => current,
    set,
    update: (change) => set(change(current)),
  };
}
