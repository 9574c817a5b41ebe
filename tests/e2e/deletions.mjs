// End to end, the real program offscreen on a temporary HOME: what the
// deleting actions show before they delete. 重複ファイルを削除 lists the
// copies with their contents compared: on 削除する a copy whose contents
// differ survives (it starts unchecked), one with the same contents goes, and
// a copy made after the preview stays. 一括削除 lists the empty new folders.
// Comparing 10,000 copies of 1 MiB shows its progress and 中止 stops it.
//
//   node tests/e2e/deletions.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
import { closeSync, existsSync, ftruncateSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, connectToPage, failed, failureCount, finish, freePort, makeHome, programUnderTest, sleep, startProgram, waitFor } from './harness.mjs';

const program = programUnderTest();

const home = makeHome('tidex-e2e-deletions-', {
  'photo.jpg': 'the same bytes',
  'photo (1).jpg': 'the same bytes',
  'dup.txt': 'one text',
  'dup (3).txt': 'another text',
  'memo.txt': 'memo',
});
const desktop = join(home, 'Desktop');
mkdirSync(join(desktop, '新しいフォルダー'));
mkdirSync(join(desktop, '新しいフォルダー (2)'));
writeFileSync(join(desktop, '新しいフォルダー (2)', 'kept.txt'), 'not empty');

const port = await freePort();
const { child, exited, output } = startProgram(program, home, { port });

const text = (page) => page.evaluate(() => document.body.innerText);
const status = (page) => page.evaluate(() => document.querySelector('[role="status"]')?.textContent ?? '');
async function clickButton(page, label) {
  await page.evaluate((t) => {
    const button = [...document.querySelectorAll('button')].find(
      (el) =>
        (el.textContent.trim() === t || el.querySelector('.label')?.textContent.trim() === t || el.getAttribute('aria-label') === t) &&
        el.getClientRects().length > 0,
    );
    if (!button) throw new Error(`no button ${t}`);
    button.click();
  }, label);
}
const dialogRows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[role="dialog"] .row')].map((row) => ({
      name: row.querySelector('.name')?.textContent,
      checked: row.querySelector('input[type="checkbox"]')?.checked,
      differs: row.querySelector('.differs-mark') !== null,
    })),
  );
const dialogOpen = (page) => page.evaluate(() => document.querySelector('[role="dialog"]') !== null);

// A file of `bytes` zero bytes that takes no room on the disk.
function sparse(path, bytes) {
  const fd = openSync(path, 'w');
  ftruncateSync(fd, bytes);
  closeSync(fd);
}

try {
  const { browser, page } = await connectToPage(port);
  await waitFor(async () => (await text(page)).includes('待機中'));

  // Duplicates: the preview, then a copy made after it.
  await clickButton(page, '重複ファイルを削除');
  check(await waitFor(() => dialogOpen(page)), 'the duplicate preview opens');
  const rows = await dialogRows(page);
  check(
    JSON.stringify(rows.sort((a, b) => a.name.localeCompare(b.name))) ===
      JSON.stringify([
        { name: 'dup (3).txt', checked: false, differs: true },
        { name: 'photo (1).jpg', checked: true, differs: false },
      ]),
    `the copy that differs is marked and unchecked, the same one checked (${JSON.stringify(rows)})`,
  );
  writeFileSync(join(desktop, 'photo (2).jpg'), 'the same bytes');
  await clickButton(page, '削除する');
  check(await waitFor(async () => (await status(page)) === '1 個の重複ファイルを削除しました。'), 'one copy is deleted');
  check(!existsSync(join(desktop, 'photo (1).jpg')), 'the copy with the same contents is gone');
  check(readFileSync(join(desktop, 'dup (3).txt'), 'utf8') === 'another text', 'the copy whose contents differ survives');
  check(existsSync(join(desktop, 'photo (2).jpg')), 'the copy made after the preview survives');
  check(existsSync(join(desktop, 'photo.jpg')) && existsSync(join(desktop, 'dup.txt')), 'the base files stay');

  // New folders.
  await clickButton(page, '一括削除');
  check(await waitFor(() => dialogOpen(page)), 'the new-folder preview opens');
  const folders = await dialogRows(page);
  check(folders.length === 1 && folders[0].name === '新しいフォルダー' && folders[0].checked, 'it lists the empty one, checked');
  await clickButton(page, '削除する');
  check(await waitFor(async () => (await status(page)) === '1 個のフォルダを削除しました。'), 'one folder is deleted');
  check(!existsSync(join(desktop, '新しいフォルダー')), 'the empty new folder is gone');
  check(existsSync(join(desktop, '新しいフォルダー (2)', 'kept.txt')), 'the one holding a file stays with it');

  // 10,000 copies of 1 MiB: compared with progress, and stopped.
  rmSync(join(desktop, 'dup (3).txt'));
  rmSync(join(desktop, 'photo (2).jpg'));
  const MIB = 1 << 20;
  const COPIES = 10000;
  sparse(join(desktop, 'big.bin'), MIB);
  for (let i = 1; i <= COPIES; i++) sparse(join(desktop, `big (${i}).bin`), MIB);
  const before = readdirSync(desktop).length;
  await clickButton(page, '重複ファイルを削除');
  const figures = await waitFor(async () => /^重複ファイルを確認中\.\.\. [\d,]+ \/ 10,000$/.test(await status(page)), {
    timeout: 20000,
    poll: 20,
  });
  check(figures, `the status shows how far the comparison is (${await status(page)})`);
  const bar = await page.evaluate(() => {
    const element = document.querySelector('[role="progressbar"]');
    return element ? { now: element.getAttribute('aria-valuenow'), max: element.getAttribute('aria-valuemax') } : null;
  });
  check(bar !== null && bar.max === '10000', `a progress bar counts the copies (${JSON.stringify(bar)})`);
  await clickButton(page, '中止');
  check(await waitFor(async () => (await status(page)) === '中止しました。', { timeout: 20000 }), '中止 stops the comparison');
  check(!(await dialogOpen(page)), 'a stopped comparison opens no dialog');
  check(readdirSync(desktop).length === before, 'nothing is deleted');

  // The whole comparison, as a figure.
  const started = Date.now();
  await clickButton(page, '重複ファイルを削除');
  const compared = await waitFor(() => dialogOpen(page), { timeout: 120000, poll: 50 });
  check(compared, 'the comparison of every copy ends in the preview');
  console.log(`figure: ${COPIES} copies of 1 MiB compared in ${Date.now() - started} ms`);
  check(
    await page.evaluate(() => document.querySelector('[role="dialog"] .count')?.textContent === '10,000 / 10,000 件'),
    'all 10,000 copies are listed and checked',
  );
  await clickButton(page, 'キャンセル');
  check(readdirSync(desktop).length === before, 'a cancelled preview deletes nothing');

  browser.disconnect();
  child.kill('SIGTERM');
  const exit = await Promise.race([exited, sleep(15000).then(() => ({ code: 'timeout' }))]);
  check(exit.code === 0, `the program ends with status 0 (got ${JSON.stringify(exit)})`);
} catch (error) {
  failed(error);
} finally {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  if (failureCount() > 0) console.log(output.join('').slice(-4000));
  rmSync(home, { recursive: true, force: true });
}
finish();
