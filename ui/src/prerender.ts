// What the build renders into index.html for the first paint (vite.config.ts
// loads this module at build time, compiled for the server): the page's
// markup as it is at start with the default settings, and the colour-mode
// button's icons for the other modes. Nothing here runs in the page.

import { render } from 'svelte/server';
import App from './App.svelte';
import Icon from './components/Icon.svelte';
import Sun from 'virtual:icon/sun';
import Moon from 'virtual:icon/moon';
import Monitor from 'virtual:icon/monitor';
import { createFlows } from './lib/flows';
import type { Invoke, Listen } from './lib/ipc';
import type { LookKeys } from './lib/first-paint';
import { PageState } from './lib/page-state.svelte';
import { createSettings } from './lib/settings';

export { applyStoredLook, firstLoad, handOverWhenMounted, startAfterPaint, whenParsed } from './lib/first-paint';
export { isDarkScheme } from './lib/color-mode';
export { initialSystemPrefersDark } from './lib/system-scheme';
export { customForeground, customHoverColor } from './lib/themes';

/** A storage that holds nothing: every setting reads as its default. */
const emptyStorage: Storage = {
  length: 0,
  clear: () => {},
  getItem: () => null,
  key: () => null,
  removeItem: () => {},
  setItem: () => {},
};

// Strips the comments the server's rendering leaves for hydration: the
// markup is replaced, not hydrated.
const withoutComments = (html: string): string => html.replace(/<!--[\s\S]*?-->/g, '');

export function prerender(): { markup: string; icons: string; keys: LookKeys } {
  // App asks the window for the system's scheme as it starts; here there is
  // none (the first paint's script asks the page's own).
  const global = globalThis as { window?: unknown };
  const hadWindow = 'window' in global;
  if (!hadWindow) global.window = {};
  try {
    return rendered();
  } finally {
    if (!hadWindow) delete global.window;
  }
}

function rendered(): { markup: string; icons: string; keys: LookKeys } {
  const settings = createSettings({ storage: emptyStorage, events: new EventTarget() });
  const page = new PageState();
  const invoke = (() => Promise.reject(new Error('no program at build time'))) as unknown as Invoke;
  const listen = (() => Promise.resolve(() => {})) as unknown as Listen;
  const flows = createFlows({ invoke, page, settings });
  const { body } = render(App, { props: { settings, page, flows, backend: { invoke, listen } } });
  const icons = [
    [Sun, 'sun'],
    [Moon, 'moon'],
    [Monitor, 'monitor'],
  ] as const;
  return {
    markup: withoutComments(body),
    icons: icons
      .map(([icon, name]) => withoutComments(render(Icon, { props: { icon, 'data-icon': name } }).body))
      .join(''),
    keys: {
      colorMode: settings.colorMode.key,
      theme: settings.theme.key,
      customColor: settings.customColor.key,
      renderedTheme: settings.theme.value,
      renderedColorMode: settings.colorMode.value,
    },
  };
}
