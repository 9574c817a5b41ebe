// A setting kept in the page's local storage under one key, as the JSON text
// of the whole value. `value` is reactive state: components and flows read it
// directly, and every assignment stores the new value at once. Values are
// replaced whole, never changed in place.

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

export class PersistedSetting<T> {
  readonly key: string;
  readonly #storage: Storage;
  #value = $state.raw<T>() as T;

  constructor(key: string, defaultValue: () => T, environment: StoreEnvironment = browserEnvironment()) {
    this.key = key;
    this.#storage = environment.storage;
    this.#value = loadValue(environment.storage, key, defaultValue);

    // Changes made by other pages of the same origin: taken over, not written
    // back. JSON null reads as the default, as it does at load.
    environment.events.addEventListener('storage', (event) => {
      const change = event as StorageEvent;
      if (change.key !== key || !change.newValue) return;
      if (change.storageArea && change.storageArea !== environment.storage) return;
      try {
        const parsed: unknown = JSON.parse(change.newValue);
        this.#value = parsed === null ? defaultValue() : (parsed as T);
      } catch (error) {
        console.error(`Changed setting ${key} is not valid JSON:`, error);
      }
    });
  }

  get value(): T {
    return this.#value;
  }

  set value(next: T) {
    this.#value = next;
    try {
      this.#storage.setItem(this.key, JSON.stringify(next));
    } catch (error) {
      // The new value stays in force for this page only.
      console.error(`Saving setting ${this.key} failed:`, error);
    }
  }
}
