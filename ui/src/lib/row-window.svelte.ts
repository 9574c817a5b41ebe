// The drawn part of a list whose rows all have the same height
// (preview-geometry.ts): only the rows in and near the visible part are in
// the document, and an empty item before and after them stands in for the
// others, so the list's scroll height, its scroll bar and every row's place
// are those of the whole list. A row's place follows from its index, so
// nothing is measured per row.
//
// Made while a component initialises: it watches the list's size for as long
// as the component lives. The component binds `list` to its list element and
// calls `scrolled()` from the list's scroll event.
import { PREVIEW_LIST_PADDING, PREVIEW_ROW_PITCH, previewListHeight } from './preview-geometry';

/** Rows kept in the document beyond each edge of the visible part. */
const OVERSCAN = 8;

export class RowWindow {
  list: HTMLUListElement | undefined = $state();
  #scrollTop = $state(0);
  // Until the list has been laid out (and where nothing is laid out), the
  // tallest list the dialog can hold: its box is at most 80 % of the window.
  #viewportHeight = $state(Math.ceil(window.innerHeight * 0.8));
  // Set once, by the constructor, before anything below is read.
  #count: () => number = () => 0;

  /** `count` gives the number of rows of the whole list. */
  constructor(count: () => number) {
    this.#count = count;
    $effect(() => {
      const element = this.list;
      if (!element || typeof ResizeObserver === 'undefined') return;
      const observer = new ResizeObserver(() => {
        if (element.clientHeight > 0) this.#viewportHeight = element.clientHeight;
        this.#scrollTop = element.scrollTop;
      });
      observer.observe(element);
      return () => observer.disconnect();
    });
  }

  // Rows replaced by fewer while the list is scrolled: the browser moves the
  // scroll position back only with its next scroll event.
  readonly #offset = $derived(
    Math.max(0, Math.min(this.#scrollTop, previewListHeight(this.#count()) - this.#viewportHeight)),
  );
  /** The index of the first row drawn. */
  readonly first = $derived(
    Math.min(
      this.#count(),
      Math.max(0, Math.floor((this.#offset - PREVIEW_LIST_PADDING) / PREVIEW_ROW_PITCH) - OVERSCAN),
    ),
  );
  /** The index after the last row drawn. */
  readonly end = $derived(
    Math.max(
      this.first,
      Math.min(
        this.#count(),
        Math.ceil((this.#offset + this.#viewportHeight - PREVIEW_LIST_PADDING) / PREVIEW_ROW_PITCH) + OVERSCAN,
      ),
    ),
  );
  // The rows before and after the drawn ones, each with the gap after or
  // before it; the list's gap stands beside each spacer.
  /** The space the rows before the drawn ones take. */
  readonly spaceBefore = $derived(this.first * PREVIEW_ROW_PITCH);
  /** The space the rows after the drawn ones take. */
  readonly spaceAfter = $derived((this.#count() - this.end) * PREVIEW_ROW_PITCH);

  /** Follows the list's scroll position; call it from the list's scroll event. */
  scrolled(): void {
    this.#scrollTop = this.list?.scrollTop ?? 0;
  }
}
