// The preview list's geometry, in CSS pixels. Every row has the same height,
// so a row's place follows from its index: PreviewRows lays the list out with
// these numbers (handed to its style as custom properties) and draws only the
// rows in and near view from the same numbers.

/** The space around the rows inside the list. */
export const PREVIEW_LIST_PADDING = 16;
/** A row's height, border included: one line each for source and destination. */
export const PREVIEW_ROW_HEIGHT = 42;
/** The space between two rows. */
export const PREVIEW_ROW_GAP = 6;
/** From one row's top to the next one's. */
export const PREVIEW_ROW_PITCH = PREVIEW_ROW_HEIGHT + PREVIEW_ROW_GAP;

/** The top of row `index` within the list's content, the padding included. */
export function previewRowTop(index: number): number {
  return PREVIEW_LIST_PADDING + index * PREVIEW_ROW_PITCH;
}

/** The height of the whole list's content with `count` rows, the padding included. */
export function previewListHeight(count: number): number {
  return 2 * PREVIEW_LIST_PADDING + Math.max(0, count * PREVIEW_ROW_PITCH - PREVIEW_ROW_GAP);
}
