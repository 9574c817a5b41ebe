// What the end-to-end test, the benchmarks and the screenshot script share:
// a temporary HOME, the program's environment on it, the program started on
// it, an Xvfb display, the program's process tree, the DevTools connection to
// its page, and the end-to-end tests' checks.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));

// The program an end-to-end test drives: its first argument, else
// build/tidex. Exits 77 (skipped) when the page has not been built.
export function programUnderTest() {
  const program = resolve(process.argv[2] ?? join(here, '../../build/tidex'));
  if (!existsSync(join(here, '../../ui/dist/index.html'))) {
    console.log('SKIP: ui/dist/index.html is missing (the page has not been built)');
    process.exit(77);
  }
  return program;
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Resolves to true as soon as `condition()` (it may return a promise) holds,
// checking every `poll` ms, or to false once `timeout` ms have passed.
export async function waitFor(condition, { timeout = 10000, poll = 50 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() > deadline) return false;
    await sleep(poll);
  }
}

// A TCP port on 127.0.0.1 that nothing listens on now.
export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// A temporary HOME with the XDG folders, a 0700 runtime folder and a Desktop
// holding `files` (name -> contents).
export function makeHome(prefix, files = {}) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const dir of ['Desktop', '.config', '.local/share', '.cache', 'run']) {
    mkdirSync(join(home, dir), { recursive: true });
  }
  chmodSync(join(home, 'run'), 0o700);
  for (const [name, text] of Object.entries(files)) writeFileSync(join(home, 'Desktop', name), text);
  return home;
}

// The program's environment on `home`: none of the caller's session bus,
// display or DevTools settings; offscreen unless an X `display` number is
// given; a DevTools server on `port` when one is given.
export function programEnvironment(home, { port = null, display = null } = {}) {
  const env = { ...process.env };
  delete env.DBUS_SESSION_BUS_ADDRESS; // no notifications to the real desktop
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  Object.assign(env, {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(home, 'run'),
    LANG: 'C.UTF-8',
    QT_QPA_PLATFORM: display === null ? 'offscreen' : 'xcb',
  });
  if (display !== null) env.DISPLAY = `:${display}`;
  if (port) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
  return env;
}

// Starts `executable` with the environment `env` (by default the program's
// environment on `home`, with `port` and `display` as programEnvironment takes
// them) and returns { child, env, exited, output }: `output` gathers what it
// writes to stdout and stderr, `exited` resolves to { code, signal } once it
// has exited.
export function startProgram(executable, home, { port = null, display = null, env = programEnvironment(home, { port, display }) } = {}) {
  const child = spawn(executable, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const output = [];
  child.stdout.on('data', (d) => output.push(d.toString()));
  child.stderr.on('data', (d) => output.push(d.toString()));
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  return { child, env, exited, output };
}

// An end-to-end test's checks: each prints "ok  " or "FAIL" and what it
// checked, and counts the failed ones; `failed(error)` counts an error that
// ended the test early, and `finish()` prints the verdict and exits 0 when no
// check failed, 1 otherwise.
let failures = 0;

export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures += 1;
}

export function failed(error) {
  failures += 1;
  console.log(`FAIL ${error.stack ?? error}`);
}

export const failureCount = () => failures;

export function finish() {
  console.log(failures === 0 ? 'PASS' : `${failures} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}

// Connects to the DevTools server on `port` and finds the program's page (or
// the first whose URL `match` accepts), trying every `poll` ms until
// `timeout` ms have passed.
export async function connectToPage(port, { poll = 100, timeout = 20000, match = (url) => url.startsWith('tidex://localhost/') } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null, protocolTimeout: timeout });
      for (;;) {
        const page = (await browser.pages()).find((p) => match(p.url()));
        if (page) return { browser, page };
        if (Date.now() > deadline) throw new Error('the page never appeared');
        await sleep(poll);
      }
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(poll);
    }
  }
}

// Clicks the visible button of `page` whose text (or accessible label) is
// exactly `label`; fails when there is none.
export async function clickButton(page, label) {
  await page.evaluate((t) => {
    const button = [...document.querySelectorAll('button')].find(
      (el) => (el.textContent.trim() === t || el.getAttribute('aria-label') === t) && el.getClientRects().length > 0,
    );
    if (!button) throw new Error(`no button ${t}`);
    button.click();
  }, label);
}

// The median of `values` (the upper one of an even count).
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Starts Xvfb on the first free display from :90 and resolves to
// { n, xvfb } once its socket exists.
export async function startXvfb() {
  for (let n = 90; n < 140; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const xvfb = spawn('Xvfb', [`:${n}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let i = 0; i < 50 && !existsSync(`/tmp/.X11-unix/X${n}`); i++) await sleep(100);
    if (existsSync(`/tmp/.X11-unix/X${n}`)) return { n, xvfb };
    xvfb.kill();
  }
  throw new Error('no Xvfb display');
}

// Ends `child` with SIGTERM, the program's own quit path, and with SIGKILL
// when it has not exited after `grace` ms.
export async function stopProgram(child, grace = 10000) {
  const exited = new Promise((done) => child.on('exit', done));
  child.kill('SIGTERM');
  if ((await Promise.race([exited.then(() => true), sleep(grace).then(() => false)])) === false) child.kill('SIGKILL');
}

// The parent of process `pid`, from /proc.
export function parentPid(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

// `pid` and every process below it, from /proc.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const ppid = parentPid(entry);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}
