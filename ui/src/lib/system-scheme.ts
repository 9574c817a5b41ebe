// The system's light or dark preference. Qt WebEngine 6.4 does not pass it to
// `matchMedia`, so the shell reports it: `appearance:color_scheme` gives the
// value now and "appearance:color-scheme-changed" each change. The media
// query still serves until the shell has answered, and wherever it reports a
// change of its own.

import type { Invoke, Listen } from './ipc';

export interface SystemSchemeSources {
  invoke: Invoke;
  listen: Listen;
  media: MediaQueryList | null;
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

export function darkSchemeQuery(): MediaQueryList | null {
  return typeof window.matchMedia === 'function' ? window.matchMedia(DARK_QUERY) : null;
}

declare global {
  interface Window {
    /** The scheme the shell states as each document starts, before the page's scripts run. */
    tidexSystemScheme?: unknown;
  }
}

/**
 * Until the shell has answered: the scheme it stated as the document started,
 * else what the web view itself reports.
 */
export function initialSystemPrefersDark(media: MediaQueryList | null): boolean {
  const stated = window.tidexSystemScheme;
  if (stated === 'dark' || stated === 'light') return stated === 'dark';
  return media?.matches ?? false;
}

/**
 * Calls `onChange` with true for dark and false for light whenever the
 * system's preference is reported. Returns the function that stops following.
 */
export function followSystemScheme(sources: SystemSchemeSources, onChange: (dark: boolean) => void): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;

  const report = (scheme: unknown): void => {
    if (!stopped && (scheme === 'dark' || scheme === 'light')) onChange(scheme === 'dark');
  };
  const onMediaChange = (event: MediaQueryListEvent): void => report(event.matches ? 'dark' : 'light');

  sources.media?.addEventListener('change', onMediaChange);
  sources.listen('appearance:color-scheme-changed', report).then(
    (cancel) => {
      if (stopped) cancel();
      else unlisten = cancel;
    },
    (error: unknown) => console.error('Following the colour scheme failed:', error),
  );
  sources
    .invoke('appearance:color_scheme')
    .then(report, (error: unknown) => console.error('Reading the colour scheme failed:', error));

  return () => {
    stopped = true;
    sources.media?.removeEventListener('change', onMediaChange);
    unlisten?.();
  };
}
