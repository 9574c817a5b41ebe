import { describe, expect, it } from 'vitest';
import { effectOf, lastPart, splitForDisplay } from './excluded-paths';

describe('what an excluded path does', () => {
  const desktop = '/home/u/Desktop';
  it.each([
    ['an entry of the Desktop', `${desktop}/report.pdf`, 'entry'],
    ['a name with spaces and dots', `${desktop}/a b..c`, 'entry'],
    ['the Desktop itself', desktop, 'everything'],
    ['a folder above it', '/home/u', 'everything'],
    ['the root', '/', 'none'],
    ['an entry below a folder of the Desktop', `${desktop}/dir/a.txt`, 'none'],
    ['the Desktop with a separator after it', `${desktop}/`, 'none'],
    ['an entry with a separator after it', `${desktop}/dir/`, 'none'],
    ['another folder that begins alike', `${desktop}2/a.txt`, 'none'],
    ['a name that begins like the Desktop', `${desktop}x`, 'none'],
    ['the same path in other case', '/home/u/desktop/a.txt', 'none'],
  ])('%s', (_case, path, effect) => {
    expect(effectOf(path, desktop, '/')).toBe(effect);
  });

  it('reads a Windows Desktop with its own separator', () => {
    const windows = 'C:\\Users\\me\\Desktop';
    expect(effectOf(`${windows}\\report.pdf`, windows, '\\')).toBe('entry');
    expect(effectOf('C:\\Users\\me\\Desktop/report.pdf', windows, '\\')).toBe('none');
    expect(effectOf('C:\\Users', windows, '\\')).toBe('everything');
  });
});

describe('a path as a row shows it', () => {
  it.each([
    ['/home/u/Desktop/report.pdf', 'report.pdf', { head: '/home/u/Desktop', tail: '/report.pdf' }],
    ['/home/u/Desktop/dir/', 'dir', { head: '/home/u/Desktop', tail: '/dir/' }],
    ['report.pdf', 'report.pdf', { head: '', tail: 'report.pdf' }],
    ['/', '/', { head: '', tail: '/' }],
  ])('%s', (path, last, parts) => {
    expect(lastPart(path, '/')).toBe(last);
    expect(splitForDisplay(path, '/')).toEqual(parts);
    expect(parts.head + parts.tail).toBe(path);
  });
});
