import { describe, expect, it } from 'vitest';
import { parseJsonInSlices } from './sliced-json';

/** Parses `text` in slices of `sliceLength`, counting the pauses. */
async function sliced(text: string, sliceLength: number) {
  let pauses = 0;
  const value = await parseJsonInSlices(text, sliceLength, () => {
    pauses++;
    return Promise.resolve();
  });
  return { value, pauses };
}

const record = (i: number, name: string) => ({ filename: name, target_dir: `dir-${i % 7}` });

// Names that look like the boundary between two items or like the end of a
// string: each must stay inside its item.
const TRICKY_NAMES = [
  'plain.txt',
  'a},{b.txt',
  '"},{"filename":"x',
  'back\\slash\\',
  'ends with \\"},{',
  '\\\\"},{\\\\',
  '日本語 ファイル},{.pdf',
  '',
  '{}[],:',
];

describe('parseJsonInSlices', () => {
  it.each([
    ['short names', Array.from({ length: 500 }, (_, i) => record(i, `file-${i}.txt`))],
    [
      'names that hold quotes, backslashes and "},{"',
      Array.from({ length: 500 }, (_, i) => record(i, TRICKY_NAMES[i % TRICKY_NAMES.length])),
    ],
    ['one item', [record(0, 'only.txt')]],
    ['items with numbers and nulls', Array.from({ length: 300 }, (_, i) => ({ n: i, none: null, yes: i % 2 === 0 }))],
  ])('gives what JSON.parse gives, for %s', async (_name, records) => {
    const text = JSON.stringify(records);
    for (const sliceLength of [1, 37, 1000, text.length - 1]) {
      const { value } = await sliced(text, sliceLength);
      expect(value).toEqual(records);
    }
  });

  it('parses a long array in slices, pausing between them', async () => {
    const records = Array.from({ length: 2000 }, (_, i) => record(i, `file-${i}.txt`));
    const text = JSON.stringify(records);
    const { value, pauses } = await sliced(text, 4096);
    expect(value).toEqual(records);
    // About one pause per 4,096 characters; never one after the last slice.
    expect(pauses).toBeGreaterThanOrEqual(Math.floor(text.length / 4096) - 1);
    expect(pauses).toBeLessThanOrEqual(Math.ceil(text.length / 4096));
  });

  it('parses a short text at once', async () => {
    const text = JSON.stringify([record(1, 'a'), record(2, 'b')]);
    expect(await sliced(text, text.length)).toEqual({ value: JSON.parse(text), pauses: 0 });
  });

  it.each([
    ['an object', '{"a":[{"b":1},{"c":2}],"d":"},{"}'],
    ['a string', '"},{"'],
    ['a number', '42'],
    ['an empty array', '[]'],
    ['nested arrays of objects', '[[{"a":1},{"b":2}],[{"c":3},{"d":4}]]'],
    ['objects holding objects', '[{"a":{"x":1},"b":{"y":2}},{"c":{"z":3}}]'],
  ])('gives what JSON.parse gives for %s', async (_name, text) => {
    expect((await sliced(text, 2)).value).toEqual(JSON.parse(text));
  });

  it.each([
    ['cut short', '[{"a":"x"},{"b":"y'],
    ['a broken item in the middle', '[{"a":1},{"b":},{"c":3}]'],
    ['no JSON at all', 'not json'],
  ])('gives the text itself when it is no JSON (%s)', async (_name, text) => {
    expect((await sliced(text, 3)).value).toBe(text);
  });
});
