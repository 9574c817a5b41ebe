// Keyboard focus around the overlays: what Tab may reach inside a dialog, and
// giving the focus back when an overlay closes.

const CANDIDATES = 'button, input, select, textarea, a[href], [tabindex]';

/** The elements inside `container` that Tab stops at, in document order. */
export function tabStops(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(CANDIDATES)].filter(
    (element) => element.tabIndex >= 0 && !(element as HTMLButtonElement).disabled && !element.closest('[inert]'),
  );
}

/** Turns Tab and Shift+Tab at either end of `container` round to its other end. */
export function keepTabInside(event: KeyboardEvent, container: HTMLElement): void {
  if (event.key !== 'Tab') return;
  const stops = tabStops(container);
  const active = document.activeElement;
  const first = stops[0];
  const last = stops.at(-1);
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const atStart = active === first || active === container || !container.contains(active);
  const atEnd = active === last || !container.contains(active);
  if (event.shiftKey && atStart) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && atEnd) {
    event.preventDefault();
    first.focus();
  }
}

/**
 * Once the current update is done, gives the focus back to `opener` if the
 * focus was lost (it was in what has just closed), else to the topmost open
 * dialog. Nothing happens while something else holds the focus.
 */
export function returnFocus(opener: Element | null): void {
  queueMicrotask(() => {
    const lost = (): boolean => document.activeElement === null || document.activeElement === document.body;
    if (!lost()) return;
    if (opener instanceof HTMLElement && opener.isConnected && !opener.closest('[inert]')) {
      opener.focus({ preventScroll: true });
    }
    if (!lost()) return;
    const dialogs = [...document.querySelectorAll<HTMLElement>('[aria-modal="true"]')];
    dialogs
      .filter((dialog) => !dialog.closest('[inert]'))
      .at(-1)
      ?.focus({ preventScroll: true });
  });
}

/**
 * For a list that takes the focus only so that the keys scroll it: while it
 * holds a focus that came from the pointer, it carries `data-pointer-focus`,
 * and its focus ring stays off even once keys are pressed, as before it took
 * the focus at all. Reached with Tab, it shows the ring.
 */
export function markPointerFocus(element: HTMLElement): () => void {
  const down = (): void => element.setAttribute('data-pointer-focus', '');
  const blur = (): void => element.removeAttribute('data-pointer-focus');
  element.addEventListener('pointerdown', down);
  element.addEventListener('blur', blur);
  return () => {
    element.removeEventListener('pointerdown', down);
    element.removeEventListener('blur', blur);
  };
}

const KEYED = 'button, input, select, textarea, [role="menuitem"], [tabindex]';

/** What names `element` among those the page shows: its kind, then its id or accessible name. */
function nameOf(element: Element): string {
  const label = element.id
    ? `#${element.id}`
    : (element.getAttribute('aria-label') ?? element.getAttribute('placeholder') ?? element.textContent?.trim() ?? '');
  return `${element.tagName.toLowerCase()}|${label}`;
}

/**
 * A name for `element` below `root` that finds it again in the same view of
 * a page loaded afresh (findByFocusKey): its kind, its id or accessible name,
 * and its place among the elements of the same name. Null for what cannot
 * take the focus or lies outside `root`.
 */
export function focusKey(element: Element | null, root: Element): string | null {
  if (!(element instanceof HTMLElement) || !element.matches(KEYED) || !root.contains(element)) return null;
  const name = nameOf(element);
  const same = [...root.querySelectorAll(KEYED)].filter((other) => nameOf(other) === name);
  return `${name}|${String(same.indexOf(element))}`;
}

/** The element below `root` that `key` (from focusKey) names, if there is one. */
export function findByFocusKey(key: string, root: Element): HTMLElement | null {
  const cut = key.lastIndexOf('|');
  if (cut < 0) return null;
  const name = key.slice(0, cut);
  const index = Number(key.slice(cut + 1));
  const same = [...root.querySelectorAll<HTMLElement>(KEYED)].filter((other) => nameOf(other) === name);
  return same[index] ?? null;
}
