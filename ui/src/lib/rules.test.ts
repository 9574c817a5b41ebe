import { describe, expect, it } from 'vitest';
import { addRule, formatExtensions, parseExtensions, removeRule, renameRule, setRuleExtensions } from './rules';
import type { CategoryRule } from './settings';

const rules: CategoryRule[] = [
  { name: 'A', extensions: ['a'] },
  { name: 'B', extensions: ['b', 'bb'] },
];

describe('parseExtensions', () => {
  it.each([
    [' MP4, mov ,, .MKV ', ['mp4', 'mov', '.mkv']],
    ['a,a,A', ['a', 'a', 'a']],
    [', , ,', []],
    ['', []],
    ['ÄÖ', ['äö']],
  ])('%j gives %j', (text, expected) => {
    expect(parseExtensions(text)).toEqual(expected);
  });
});

describe('adding a rule', () => {
  it('appends the trimmed name with the cleaned extensions', () => {
    expect(addRule(rules, '  VideoProject ', 'MP4, Mov ,, avi')).toEqual([
      ...rules,
      { name: 'VideoProject', extensions: ['mp4', 'mov', 'avi'] },
    ]);
  });

  it.each([
    ['a blank name', '   ', 'mp4'],
    ['extensions of commas only', 'Video', ' , ,'],
    ['empty extensions', 'Video', ''],
  ])('refuses %s', (_case, name, extensions) => {
    expect(addRule(rules, name, extensions)).toBeNull();
  });

  it('allows a name that is already in the list', () => {
    expect(addRule(rules, 'A', 'x')?.map((rule) => rule.name)).toEqual(['A', 'B', 'A']);
  });
});

describe('editing a rule', () => {
  it('renames the rule at its position with the trimmed name', () => {
    expect(renameRule(rules, 1, ' C ')).toEqual([rules[0], { name: 'C', extensions: ['b', 'bb'] }]);
  });

  it('keeps the name when the new one is blank', () => {
    expect(renameRule(rules, 0, '  ')).toBeNull();
  });

  it('replaces the extensions with the cleaned pieces', () => {
    expect(setRuleExtensions(rules, 0, 'X, y,')).toEqual([{ name: 'A', extensions: ['x', 'y'] }, rules[1]]);
  });

  it('stores an empty list for commas only, and nothing for a blank text', () => {
    expect(setRuleExtensions(rules, 0, ', ,')).toEqual([{ name: 'A', extensions: [] }, rules[1]]);
    expect(setRuleExtensions(rules, 0, '   ')).toBeNull();
  });

  it('removes the rule at its position', () => {
    expect(removeRule(rules, 0)).toEqual([rules[1]]);
    expect(removeRule(removeRule(rules, 0), 0)).toEqual([]);
  });

  it('shows extensions joined by a comma and a blank, and a malformed list as nothing', () => {
    expect(formatExtensions(['b', 'bb'])).toBe('b, bb');
    expect(formatExtensions(undefined)).toBe('');
  });
});
