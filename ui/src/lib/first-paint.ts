// The first paint before the page's script: the build puts the main view's
// markup, rendered with the default settings, into index.html, and a small
// inline script made from the functions below ahead of everything else. As
// soon as the markup is parsed, before anything is painted, it gives the
// markup the stored look (the colour mode, the palette, the custom colour) as
// App does; it holds the buttons pressed before the page is live and, once
// the view is mounted, takes the markup and the spare icons away and presses
// the same button of the live view; and it starts the page's script only
// after the first paint, so that the paint waits neither for its compilation
// nor for its run. Each function is written into the script as its own text,
// so it uses nothing but its parameters and the browser's own objects.

import type { customForeground, customHoverColor } from './themes';
import type { isDarkScheme } from './color-mode';
import type { initialSystemPrefersDark } from './system-scheme';

/** Where the settings that decide the look are stored, and what they are when nothing is. */
export interface LookKeys {
  colorMode: string;
  theme: string;
  customColor: string;
  /** The palette class the markup was rendered with. */
  renderedTheme: string;
  /** The colour mode the markup was rendered with. */
  renderedColorMode: string;
}

/**
 * Gives the prerendered markup below `root` the look the stored settings
 * choose: the class "dark" on the document's root, the palette's class and
 * the custom colour on `.app`, and the colour-mode button's icon from the
 * `<template>` `icons` (one `svg[data-icon]` per mode).
 */
export function applyStoredLook(
  keys: LookKeys,
  root: HTMLElement,
  icons: HTMLTemplateElement | null,
  darkScheme: typeof isDarkScheme,
  systemPrefersDark: typeof initialSystemPrefersDark,
  hoverColor: typeof customHoverColor,
  foregroundColor: typeof customForeground,
): void {
  // As the settings read a key: a missing text, a text that is not JSON, or
  // JSON null give the default.
  const stored = (key: string, fallback: string): string => {
    try {
      const text = window.localStorage.getItem(key);
      const value: unknown = text === null ? null : JSON.parse(text);
      return value === null ? fallback : String(value);
    } catch {
      return fallback;
    }
  };
  const mode = stored(keys.colorMode, keys.renderedColorMode);
  const media = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
  document.documentElement.classList.toggle('dark', darkScheme(mode as never, systemPrefersDark(media)));

  const app = root.querySelector<HTMLElement>('.app');
  if (app) {
    const theme = stored(keys.theme, keys.renderedTheme);
    if (theme !== keys.renderedTheme) {
      if (keys.renderedTheme) app.classList.remove(keys.renderedTheme);
      for (const name of theme.split(/\s+/)) if (name) app.classList.add(name);
    }
    const custom = stored(keys.customColor, '');
    if (custom) {
      app.style.setProperty('--primary', custom);
      app.style.setProperty('--primary-hover', hoverColor(custom));
      app.style.setProperty('--primary-foreground', foregroundColor(custom));
    }
  }

  const shown = root.querySelector('[data-icon]');
  const wanted = mode === 'light' ? 'sun' : mode === 'dark' ? 'moon' : 'monitor';
  const icon = icons?.content.querySelector(`[data-icon="${wanted}"]`);
  if (shown && icon && shown.getAttribute('data-icon') !== wanted) shown.replaceWith(icon.cloneNode(true));
}

/**
 * True for the page's first load in its window. A page loaded again (after
 * the engine let it go while the window was hidden, after its renderer died,
 * or reloaded) is brought back to what it showed before by its script, so the
 * markup of the default settings would show the wrong status and history
 * until then: it is left out, and the page stays blank as it loads. The
 * program states `window.tidexLoadedBefore` to every document after the
 * first; the session's storage is not asked, since its first use is a wait
 * of several milliseconds before the first paint (docs/performance.md).
 */
export function firstLoad(): boolean {
  if ((document as { wasDiscarded?: boolean }).wasDiscarded) return false;
  if ((window as { tidexLoadedBefore?: unknown }).tidexLoadedBefore === true) return false;
  const navigation = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined;
  return navigation === undefined || navigation.type === 'navigate';
}

/**
 * Calls `ready(root)` as soon as the parser has put the element with the id
 * `id` and its children into the document (at once when it is already
 * there), before the next paint: a script in the head calls it, so that it
 * waits for nothing the document loads after it.
 */
export function whenParsed(id: string, ready: (root: HTMLElement) => void): void {
  const done = (): boolean => {
    const root = document.getElementById(id);
    // The element's next sibling stands once its children are all parsed.
    if (!root || (!root.nextSibling && document.readyState === 'loading')) return false;
    ready(root);
    return true;
  };
  if (done()) return;
  const observer = new MutationObserver(() => {
    if (done()) observer.disconnect();
  });
  observer.observe(document, { childList: true, subtree: true });
}

/**
 * Until the live view is mounted into `root` beside the prerendered
 * markup nodes, notes the buttons of the markup that are pressed (by their
 * accessible name and text). Once it is, removes the markup and the
 * `<template>` `icons` of the colour-mode button's other icons, before the
 * next paint, presses the live button of the first one noted, and keeps no
 * reference to what it removed, so that the engine may free it.
 */
export function handOverWhenMounted(root: HTMLElement, icons: HTMLTemplateElement | null): void {
  let markup: Set<Node> | null = new Set<Node>(root.childNodes);
  let template = icons;
  const identity = (button: Element): string =>
    `${button.getAttribute('aria-label') ?? ''}\n${button.getAttribute('title') ?? ''}\n${(button.textContent ?? '').trim()}`;
  const pressed: string[] = [];
  const onClick = (event: Event): void => {
    const target = event.target instanceof Element ? event.target.closest('button') : null;
    if (!target || !markup || ![...markup].some((node) => node.contains(target))) return;
    event.preventDefault();
    pressed.push(identity(target));
  };
  document.addEventListener('click', onClick, true);
  const observer = new MutationObserver(() => {
    if (!markup || ![...root.childNodes].some((node) => !markup!.has(node))) return;
    observer.disconnect();
    document.removeEventListener('click', onClick, true);
    for (const node of markup) node.parentNode?.removeChild(node);
    markup = null;
    template?.remove();
    template = null;
    if (pressed.length === 0) return;
    const live = [...root.querySelectorAll('button')].find((button) => identity(button) === pressed[0]);
    if (live instanceof HTMLElement) live.click();
  });
  observer.observe(root, { childList: true });
}

/**
 * Starts the page's module script `src` after the next paint; at once when
 * the page is not visible, where nothing is painted (a page loaded while the
 * window is hidden must still open its channel).
 */
export function startAfterPaint(src: string): void {
  let started = false;
  const start = (): void => {
    if (started) return;
    started = true;
    const script = document.createElement('script');
    script.type = 'module';
    script.crossOrigin = '';
    script.src = src;
    document.head.append(script);
  };
  if (document.visibilityState !== 'visible') {
    start();
    return;
  }
  // A task queued from a frame's callback runs once that frame is painted.
  requestAnimationFrame(() => setTimeout(start, 0));
  // Should the window stop showing frames first.
  document.addEventListener('visibilitychange', start, { once: true });
}
