import { describe, expect, it } from 'vitest';
import { folderNameProblem } from './folder-name';

describe('a folder name typed for the day', () => {
  it.each([
    ['会議資料', null, null],
    ['2026-01 議事録 (最終)', null, null],
    ['.', null, 'フォルダ名の最後に「.」は使えません。'],
    ['..', null, 'フォルダ名の最後に「.」は使えません。'],
    ['.hidden', null, null],
    ['x/y', '「/」はフォルダ名に使えません。', '「/」はフォルダ名に使えません。'],
    ['../escape', '「/」はフォルダ名に使えません。', '「/」はフォルダ名に使えません。'],
    ['a\u0000b', '制御文字 (U+0000)はフォルダ名に使えません。', '制御文字 (U+0000)はフォルダ名に使えません。'],
    ['a\\b', null, '「\\」はフォルダ名に使えません。'],
    ['C:', null, '「:」はフォルダ名に使えません。'],
    ['what?', null, '「?」はフォルダ名に使えません。'],
    ['a|b<c', null, '「|」はフォルダ名に使えません。'],
    ['tab\there', null, '制御文字 (U+0009)はフォルダ名に使えません。'],
    ['絵文字😀', null, null],
  ])('%j: on Linux %j, on Windows %j', (name, linux, windows) => {
    expect(folderNameProblem(name, false)).toBe(linux);
    expect(folderNameProblem(name, true)).toBe(windows);
  });
});
