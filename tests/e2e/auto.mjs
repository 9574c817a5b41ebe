// End to end, the real program offscreen on a temporary HOME: the switch
// "新しいファイルを自動で整理" turned on, a file written onto the Desktop is
// organised, undo puts it back and it stays; "ログイン時に起動" writes the
// autostart entry and removes it again.
//
//   node tests/e2e/auto.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, clickButton, connectToPage, failed, failureCount, finish, freePort, makeHome, programUnderTest, sleep, startProgram, waitFor } from './harness.mjs';

const program = programUnderTest();

const home = makeHome('tidex-e2e-auto-', { 'already-there.pdf': 'old' });
const desktop = join(home, 'Desktop');
const entry = join(home, '.config/autostart/com.velmora.tidex.desktop');

const port = await freePort();
const { child, exited, output } = startProgram(program, home, { port });

const text = (page) => page.evaluate(() => document.body.innerText);

try {
  const { browser, page } = await connectToPage(port);
  await waitFor(async () => (await text(page)).includes('待機中'));

  await clickButton(page, '設定');
  await page.waitForSelector('#autoOrganize', { visible: true, timeout: 5000 });
  check(!(await page.$eval('#autoOrganize', (el) => el.checked)), 'the switch is off at first');
  await page.click('#autoOrganize');
  check(await page.evaluate(() => localStorage.getItem('tidex_auto_organize')) === 'true', 'the switch is stored on');

  // The watch opens on its own thread: probes are written until one is
  // organised, and from then on the watch is known to run.
  let probes = 0;
  const watching = await waitFor(
    () => {
      writeFileSync(join(desktop, `probe-${probes++}.txt`), 'probe');
      return existsSync(join(desktop, '◇TXT'));
    },
    { timeout: 20000, poll: 500 },
  );
  check(watching, 'an arrival is organised once the switch is on');
  // The probes written after the first one organised are arrivals too: they
  // all go before report.pdf, whose batch must be the newest for the undo.
  const organisedProbes = () => (existsSync(join(desktop, '◇TXT')) ? readdirSync(join(desktop, '◇TXT')) : []);
  const first = Math.min(...organisedProbes().map((name) => Number(name.match(/\d+/)[0])));
  check(
    await waitFor(() => organisedProbes().length === probes - first, { timeout: 20000 }),
    'every probe written after the watch opened is organised',
  );

  const started = Date.now();
  writeFileSync(join(desktop, 'report.pdf'), 'new pdf');
  const organised = await waitFor(() => existsSync(join(desktop, '◇PDF/report.pdf')), { timeout: 20000, poll: 20 });
  check(organised, 'report.pdf written onto the Desktop went into ◇PDF');
  console.log(`figure: report.pdf organised ${Date.now() - started} ms after it was written`);
  check(existsSync(join(desktop, 'already-there.pdf')), 'what was there before stays');

  await clickButton(page, '戻る');
  await waitFor(async () => (await text(page)).includes('元に戻す'));
  check(await waitFor(async () => (await text(page)).includes('1 個のファイルを自動で整理しました。')), 'the page tells the automatic batch');
  check(await page.evaluate(() => document.querySelector('.auto')?.textContent?.trim() === '自動'), 'the history marks the entry 自動');
  await clickButton(page, '元に戻す');
  check(await waitFor(() => existsSync(join(desktop, 'report.pdf'))), 'undo puts report.pdf back on the Desktop');

  // A later arrival is organised and the file put back is not (it would
  // have settled first).
  writeFileSync(join(desktop, 'later.csv'), 'a,b');
  check(await waitFor(() => existsSync(join(desktop, '◇CSV/later.csv')), { timeout: 20000 }), 'a later arrival is organised');
  await sleep(500);
  check(existsSync(join(desktop, 'report.pdf')) && !existsSync(join(desktop, '◇PDF/report.pdf')), 'report.pdf stays where undo put it');

  // Start at login.
  await clickButton(page, '設定');
  await page.waitForSelector('#startAtLogin', { visible: true, timeout: 5000 });
  await page.click('#startAtLogin');
  check(await waitFor(() => existsSync(entry)), 'ログイン時に起動 writes the autostart entry');
  check(existsSync(entry) && /^Exec=.*tidex"? --hidden$/m.test(readFileSync(entry, 'utf8')), 'its Exec starts the program with --hidden');
  await page.click('#startAtLogin');
  check(await waitFor(() => !existsSync(entry)), 'turning it off removes the entry');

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
