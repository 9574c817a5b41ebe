// A long reply decoded a slice at a time. A preview of a large Desktop
// answers with a JSON array of many megabytes (150,000 records make 9 MB);
// JSON.parse of it at once, with the rows' set-up behind it, kept the page
// from drawing anything for a quarter of a second. Here the array is cut at
// the boundaries between its items, found by walking its strings' quotes
// (an item's text may hold "},{" itself), each slice is parsed on its own,
// and the page gets a task of its own between two slices. The result is
// the value JSON.parse gives for the whole text.

/** Characters of the reply parsed in one task: a few milliseconds' parse. */
export const SLICE_LENGTH = 256 * 1024;

/** Gives the page a task of its own: resolves in a later task. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Where the next boundary "},{" between two items lies that is at or after
 * `from` and outside every string, walking from `start`, which is outside a
 * string: the index of its "}", or -1 when there is none.
 */
function nextBoundary(text: string, start: number, from: number): number {
  let at = start;
  for (;;) {
    const quote = text.indexOf('"', at);
    const structureEnd = quote === -1 ? text.length : quote;
    if (structureEnd >= from) {
      const boundary = text.indexOf('},{', Math.max(at, from));
      if (boundary !== -1 && boundary + 3 <= structureEnd) return boundary;
    }
    if (quote === -1) return -1;
    // The string's end: the next quote not escaped by an odd run of backslashes.
    let end = quote;
    for (;;) {
      end = text.indexOf('"', end + 1);
      if (end === -1) return -1;
      let backslashes = 0;
      while (text.charCodeAt(end - 1 - backslashes) === 92) backslashes++;
      if (backslashes % 2 === 0) break;
    }
    at = end + 1;
  }
}

/**
 * `text` parsed as JSON, as JSON.parse would; a text that is no JSON gives
 * itself, as the page's transport has it. A text longer than `sliceLength`
 * that is an array is parsed a slice of items at a time, awaiting `pause()`
 * between two slices.
 */
export async function parseJsonInSlices(
  text: string,
  sliceLength: number = SLICE_LENGTH,
  pause: () => Promise<void> = nextTask,
): Promise<unknown> {
  const whole = (): unknown => {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  };
  const last = text.length - 1;
  if (text.length <= sliceLength || text[0] !== '[' || text[last] !== ']') return whole();
  const items: unknown[] = [];
  let start = 1;
  while (start < last) {
    const boundary = nextBoundary(text, start, start + sliceLength);
    const end = boundary === -1 || boundary >= last ? last : boundary + 1;
    let slice: unknown;
    try {
      slice = JSON.parse(`[${text.slice(start, end)}]`);
    } catch {
      // Not an array of whole items after all (say, an item holds arrays of
      // its own): the text as a whole decides.
      return whole();
    }
    for (const item of slice as unknown[]) items.push(item);
    start = end + 1;
    if (start < last) await pause();
  }
  return items;
}
