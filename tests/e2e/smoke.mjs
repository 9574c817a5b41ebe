// End-to-end smoke test of the real program: build/tidex on a temporary HOME,
// offscreen, driven over the DevTools protocol with puppeteer-core.
//
//   node tests/e2e/smoke.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
// Set TIDEX_E2E_SHOTS to a folder to keep screenshots of the page.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, connectToPage, failed, failureCount, finish, freePort, makeHome, programUnderTest, startProgram, waitFor } from './harness.mjs';

const program = programUnderTest();
const shots = process.env.TIDEX_E2E_SHOTS;

const ACTIONS = ['一括削除', '拡張子ごとに整理', '内容で分類', '今日のファイルを整理', 'ゴミ箱を空にする', '重複ファイルを削除', '元に戻す'];

// --- A temporary HOME with a Desktop --------------------------------------------

const files = { 'report.pdf': 'pdf one', 'memo.pdf': 'pdf two', 'notes.txt': 'テキスト', 'Photo.JPG': 'jpeg', README: 'plain' };
const home = makeHome('tidex-e2e-', files);
const desktop = join(home, 'Desktop');
mkdirSync(join(desktop, 'keep-this-folder'));

// --- Helpers -------------------------------------------------------------------

const runs = []; // every program started, to be ended whatever happens

// Starts the program; resolves to { child, exited, output }.
function start(port) {
  const run = startProgram(program, home, { port });
  runs.push(run);
  return run;
}

async function connect(port, run) {
  try {
    return await connectToPage(port);
  } catch (error) {
    console.log(run.output.join(''));
    throw error;
  }
}

const bodyText = (page) => page.evaluate(() => document.body.innerText);

async function waitForText(page, text, timeout = 10000) {
  try {
    await page.waitForFunction((t) => document.body.innerText.includes(t), { polling: 50, timeout }, text);
    return true;
  } catch {
    return false;
  }
}

// The visible element whose own text (or accessible label) is exactly `text`.
async function byText(page, text, selector = 'button') {
  const handle = await page.evaluateHandle(
    (t, sel) =>
      [...document.querySelectorAll(sel)].find(
        (el) => (el.textContent.trim() === t || el.getAttribute('aria-label') === t) && el.getClientRects().length > 0,
      ) ?? null,
    text,
    selector,
  );
  const element = handle.asElement();
  if (!element) throw new Error(`no visible ${selector} "${text}"`);
  return element;
}

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

// How `run` ended ({ code, signal }), or { code: 'timeout' } when it is still
// running after `ms` milliseconds.
function exitWithin(run, ms) {
  let timer;
  const timeout = new Promise((done) => { timer = setTimeout(() => done({ code: 'timeout' }), ms); });
  return Promise.race([run.exited, timeout]).finally(() => clearTimeout(timer));
}

// The same way out as the tray's "終了": the program's quit path with status 0.
async function quit(run) {
  run.child.kill('SIGTERM');
  return exitWithin(run, 15000);
}

// Runs `script` in the page, which asks for a navigation of the main frame,
// and waits until the engine has dealt with it: the request has left the
// frame's schedule (DevTools' frameClearedScheduledNavigation, which comes
// after the load it starts, if any), the frame has stopped loading, and it
// shows the program's page with its actions. True when that happens within
// `timeout` ms; false when the frame stays elsewhere.
async function navigateAndSettle(page, script, timeout = 5000) {
  const session = await page.createCDPSession();
  try {
    await session.send('Page.enable');
    const { frameTree } = await session.send('Page.getFrameTree');
    const main = frameTree.frame.id;
    let cleared = false;
    let loading = false;
    session.on('Page.frameClearedScheduledNavigation', (e) => { if (e.frameId === main) cleared = true; });
    session.on('Page.frameStartedLoading', (e) => { if (e.frameId === main) loading = true; });
    session.on('Page.frameStoppedLoading', (e) => { if (e.frameId === main) loading = false; });
    await page.evaluate(script).catch(() => {}); // the document may go away under the call
    return await waitFor(
      async () => cleared && !loading && page.url().startsWith('tidex://localhost/') &&
        (await bodyText(page).catch(() => '')).includes('拡張子ごとに整理'),
      { timeout },
    );
  } finally {
    await session.detach().catch(() => {});
  }
}

// --- Run 1: organise through the preview dialog, change a setting --------------

async function firstRun() {
  const port = await freePort();
  const run = start(port);
  const { browser, page } = await connect(port, run);

  check(await waitForText(page, '待機中'), 'the status line shows 待機中');
  const text = await bodyText(page);
  for (const action of ACTIONS) check(text.includes(action), `the action ${action} is shown`);
  await shot(page, '1-main');
  await page.evaluate(() => console.warn('console-probe-7f3a'));
  const doc = await page.evaluate(() => ({ type: document.contentType, charset: document.characterSet }));
  check(doc.type === 'text/html' && doc.charset === 'UTF-8', `the page is served as UTF-8 HTML (${JSON.stringify(doc)})`);

  await (await byText(page, '拡張子ごとに整理')).click();
  const previewShown = await waitForText(page, '実行する');
  check(previewShown, 'the preview dialog opens');
  if (previewShown) {
    const preview = await bodyText(page);
    for (const name of Object.keys(files)) check(preview.includes(name), `the preview lists ${name}`);
    await shot(page, '2-preview');
    await (await byText(page, '実行する')).click();
  }
  const count = Object.keys(files).length;
  check(await waitForText(page, `${count} 個のファイルを整理しました。`), `the status line reads "${count} 個のファイルを整理しました。"`);
  await shot(page, '3-done');

  const expected = { '◇PDF': ['memo.pdf', 'report.pdf'], '◇TXT': ['notes.txt'], '◇JPG': ['Photo.JPG'], '◇NO_EXTENSION': ['README'] };
  for (const [folder, names] of Object.entries(expected)) {
    const inside = existsSync(join(desktop, folder)) ? readdirSync(join(desktop, folder)).sort() : [];
    check(JSON.stringify(inside) === JSON.stringify(names), `${folder} holds ${names.join(', ')}`);
  }
  for (const [name, text2] of Object.entries(files)) {
    const folder = Object.keys(expected).find((f) => expected[f].includes(name));
    const moved = join(desktop, folder, name);
    check(existsSync(moved) && readFileSync(moved, 'utf8') === text2, `${name} kept its contents`);
  }
  check(existsSync(join(desktop, 'keep-this-folder')), 'folders stay where they are');

  // A setting changed through the settings view.
  await (await byText(page, '設定')).click();
  await page.waitForSelector('#prefix', { visible: true, timeout: 5000 });
  await page.click('#prefix', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.keyboard.type('■');
  check((await page.$eval('#prefix', (el) => el.value)) === '■', 'the prefix field now holds ■');
  await shot(page, '4-settings');
  await (await byText(page, '戻る')).click();

  browser.disconnect();
  const exit = await quit(run);
  check(exit.code === 0, `the program ends with status 0 (got ${JSON.stringify(exit)})`);

  const log = join(home, '.local/share/com.velmora.tidex/logs/tidex.log');
  const lines = existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
  check(lines.length > 0 && lines.every((l) => /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[[^\]]+\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\] /.test(l) || !l.startsWith('[')),
    'the log file has lines of the form [date][time][target][LEVEL] message');
  check(!lines.some((l) => l.includes('console-probe-7f3a')), 'the page writes nothing to the log');
}

// --- Run 2: the setting is still there and in use; one instance only ----------

async function secondRun() {
  writeFileSync(join(desktop, 'later.csv'), 'a,b');
  const port = await freePort();
  const run = start(port);
  const { browser, page } = await connect(port, run);
  check(await waitForText(page, '待機中'), 'the second start shows 待機中');
  const stored = await page.evaluate(() => localStorage.getItem('tidex_prefix'));
  check(stored === JSON.stringify('■'), `the prefix written by the page survived the restart (${stored})`);

  await (await byText(page, '拡張子ごとに整理')).click();
  if (await waitForText(page, '実行する')) await (await byText(page, '実行する')).click();
  check(await waitForText(page, '1 個のファイルを整理しました。'), 'organising again uses the stored prefix');
  check(existsSync(join(desktop, '■CSV', 'later.csv')), 'later.csv went into ■CSV');

  // A second start while this one runs: it hands over and leaves with 0.
  const second = start(await freePort());
  const secondExit = await exitWithin(second, 15000);
  if (secondExit.code === 'timeout') second.child.kill('SIGKILL');
  check(secondExit.code === 0, `a second instance leaves at once with status 0 (got ${JSON.stringify(secondExit)})`);
  check(run.child.exitCode === null, 'the first instance runs on');

  // The view stays on its own origin: every way a script can send the main
  // frame elsewhere, about:blank included, is refused and the page stays.
  const away = [
    ['location.href = https://example.com/', () => { location.href = 'https://example.com/'; }],
    ['location.href = about:blank', () => { location.href = 'about:blank'; }],
    ['location.replace(about:blank)', () => { location.replace('about:blank'); }],
    ['location.assign(about:blank#x)', () => { location.assign('about:blank#x'); }],
    ['location.href = about:srcdoc', () => { location.href = 'about:srcdoc'; }],
    ['location.href = data:', () => { location.href = 'data:text/html,<p>away</p>'; }],
    ['location.href = file:///', () => { location.href = 'file:///'; }],
    ['a form posted to about:blank', () => {
      const form = document.createElement('form');
      form.action = 'about:blank';
      form.method = 'post';
      document.body.append(form);
      form.submit();
    }],
  ];
  for (const [how, script] of away) {
    const back = await navigateAndSettle(page, script);
    check(back, `${how}: the window shows the program's page (${page.url()})`);
    if (!back) {
      await page.goto('tidex://localhost/index.html').catch(() => {}); // for the next case
      await waitForText(page, '拡張子ごとに整理');
    }
  }

  // An unknown path of the own origin is answered with the page itself (which
  // shows again the status line the program kept for it).
  await Promise.all([
    page.waitForNavigation({ timeout: 10000 }).catch(() => {}),
    page.evaluate(() => { location.href = 'tidex://localhost/no/such/path.html'; }),
  ]);
  check(page.url() === 'tidex://localhost/no/such/path.html' && (await waitForText(page, '拡張子ごとに整理')), 'an unknown path shows index.html');

  browser.disconnect();
  const exit = await quit(run);
  check(exit.code === 0, `the second run ends with status 0 (got ${JSON.stringify(exit)})`);
}

try {
  await firstRun();
  await secondRun();
} catch (error) {
  failed(error);
} finally {
  for (const run of runs) if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill('SIGKILL');
  if (failureCount() > 0) for (const run of runs) console.log(run.output.join('').slice(-4000));
  rmSync(home, { recursive: true, force: true });
}
finish();
