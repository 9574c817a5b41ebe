// End-to-end test of the hidden window: the real program under Xvfb, driven
// over the DevTools protocol. The window is closed (hidden) as a window
// manager's close button does, the page is let go, a second start shows the
// window again: the page shows what it showed (status line, history, open
// view, dark mode), looks as it did, and undo takes back what was organised
// before.
//
//   node tests/e2e/residency.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (no page built, or no Xvfb).
// Set TIDEX_E2E_SHOTS to a folder to keep the screenshots before and after.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { check, connectToPage, descendants, failed, failureCount, finish, freePort, makeHome, parentPid, programUnderTest, startProgram, startXvfb, waitFor } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const program = programUnderTest();
const closeWindow = join(here, '../../scripts/x11-close-window.py');
const shots = process.env.TIDEX_E2E_SHOTS;

if (spawnSync('sh', ['-c', 'command -v Xvfb && command -v python3']).status !== 0) {
  console.log('SKIP: Xvfb or python3 is missing');
  process.exit(77);
}

const files = { 'a.pdf': 'pdf', 'b.txt': 'text', 'c.jpg': 'jpeg' };
const home = makeHome('tidex-e2e-residency-', files);
const desktop = join(home, 'Desktop');
const DONE = '3 個のファイルを整理しました。';
// The share of pixels that may differ between the pictures before and after:
// a new renderer may smooth a few glyphs' edges differently (up to 0.08 % seen
// in the settings view); a missing line of text or another colour is more.
const LOOK_TOLERANCE = 0.003;

// The engine's --type= of process `pid` ("main" for the program), or null
// once it has gone.
const typeOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').find((a) => a.startsWith('--type=')) ?? 'main';
  } catch {
    return null;
  }
};
// The renderers below the program: zygote processes whose parent is a zygote.
const renderers = (pid) => descendants(pid).filter((p) => p !== pid && typeOf(p) === '--type=zygote' && typeOf(parentPid(p)) === '--type=zygote');

async function clickButton(page, text) {
  await page.waitForFunction(
    (t) => [...document.querySelectorAll('button')].some((b) => (b.textContent.trim() === t || b.getAttribute('aria-label') === t) && b.getClientRects().length > 0),
    { polling: 20, timeout: 10000 },
    text,
  );
  await page.evaluate(
    (t) => [...document.querySelectorAll('button')].find((b) => (b.textContent.trim() === t || b.getAttribute('aria-label') === t) && b.getClientRects().length > 0).click(),
    text,
  );
}

const waitForPage = (page, fn, arg, timeout = 10000) =>
  page.waitForFunction(fn, { polling: 20, timeout }, arg).then(
    () => true,
    () => false,
  );

// The pixels of a PNG screenshot (8 bits per channel, RGB or RGBA, not
// interlaced, as the engine writes them): { width, height, channels, data }.
function decodePng(base64) {
  const png = Buffer.from(base64, 'base64');
  let offset = 8;
  let header = null;
  const idat = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], color: body[9], interlace: body[12] };
    if (type === 'IDAT') idat.push(body);
    offset += 12 + length;
  }
  if (!header || header.depth !== 8 || header.interlace !== 0 || ![2, 6].includes(header.color)) throw new Error('a PNG of another kind');
  const channels = header.color === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(idat));
  const stride = header.width * channels;
  const data = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? data[y * stride + x - channels] : 0;
      const b = y > 0 ? data[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? data[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      data[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width: header.width, height: header.height, channels, data };
}

// The share of pixels whose colour differs between two PNG screenshots.
function differingShare(before, after) {
  const [x, y] = [decodePng(before), decodePng(after)];
  if (x.width !== y.width || x.height !== y.height) return 1;
  let differing = 0;
  for (let i = 0; i < x.width * x.height; i++) {
    for (let k = 0; k < 3; k++) {
      if (x.data[i * x.channels + k] !== y.data[i * y.channels + k]) {
        differing += 1;
        break;
      }
    }
  }
  return differing / (x.width * x.height);
}

// A screenshot once the fonts are in and every animation and transition has
// ended (on a busy machine the history's fade-in may still run).
async function settledShot(page) {
  await page.evaluate(async () => {
    await document.fonts.ready;
    await Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => {})));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  });
  return page.screenshot({ encoding: 'base64' });
}

function keep(name, data) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  writeFileSync(join(shots, `${name}.png`), Buffer.from(data, 'base64'));
}

// Closes the window, waits until the page has been let go (its renderer has
// ended), shows the window with a second start and reconnects to the page.
async function hideLetGoAndShow(run, display, port, what) {
  const before = renderers(run.child.pid).length;
  const closed = spawnSync('python3', [closeWindow, `:${display.n}`, 'Tidex']);
  check(closed.status === 0, `${what}: the window was asked to close`);
  const letGo = await waitFor(() => renderers(run.child.pid).length === 0, { timeout: 20000, poll: 100 });
  check(before === 1 && letGo, `${what}: the hidden page was let go (renderers ${before} -> ${renderers(run.child.pid).length})`);
  check(run.child.exitCode === null, `${what}: the program runs on in the tray`);
  const second = spawnSync(program, [], { env: { ...run.env, QTWEBENGINE_REMOTE_DEBUGGING: '' }, timeout: 20000 });
  check(second.status === 0, `${what}: a second start asks for the window and leaves with 0 (got ${second.status})`);
  return connectToPage(port, { poll: 20 });
}

const runs = [];
let display = null;
try {
  display = await startXvfb();
  const port = await freePort();
  const run = startProgram(program, home, { port, display: display.n });
  const { child } = run;
  runs.push(run);

  let { browser, page } = await connectToPage(port);
  check(await waitForPage(page, () => document.body?.innerText.includes('待機中')), 'the page shows 待機中');
  await clickButton(page, '拡張子ごとに整理');
  await clickButton(page, '実行する');
  check(await waitForPage(page, (t) => document.querySelector('[role=status]')?.textContent === t, DONE), `the status line reads "${DONE}"`);
  check(existsSync(join(desktop, '◇PDF', 'a.pdf')), 'a.pdf went into ◇PDF');
  const lightBefore = await settledShot(page);
  keep('light-before', lightBefore);
  // The keyboard's place, which the page gets back when it is loaded again.
  await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '内容で分類').focus());
  browser.disconnect();

  ({ browser, page } = await hideLetGoAndShow(run, display, port, 'light'));
  check(
    await waitForPage(page, (t) => document.querySelector('[role=status]')?.textContent === t && document.querySelector('.entry .msg')?.textContent === t, DONE),
    'light: the status line and the history entry are back',
  );
  check(
    await waitForPage(page, () => document.activeElement?.textContent.trim() === '内容で分類' && document.hasFocus()),
    `light: the focus is back on 内容で分類 (on ${await page.evaluate(() => document.activeElement?.tagName)})`,
  );
  const lightAfter = await settledShot(page);
  keep('light-after', lightAfter);
  const lightShare = differingShare(lightBefore, lightAfter);
  check(lightShare < LOOK_TOLERANCE, `light: the page looks as it did (${(lightShare * 100).toFixed(3)} % of pixels differ)`);

  // Dark mode and the settings view.
  for (let i = 0; i < 3 && !(await page.evaluate(() => document.documentElement.classList.contains('dark'))); i++) {
    await clickButton(page, '外観モードの切り替え');
  }
  check(await page.evaluate(() => document.documentElement.classList.contains('dark')), 'dark: the page is dark');
  await clickButton(page, '設定');
  check(await waitForPage(page, () => document.body.innerText.includes('外観モード')), 'dark: the settings view is open');
  await page.evaluate(() => document.activeElement?.blur());
  const darkBefore = await settledShot(page);
  keep('dark-settings-before', darkBefore);
  browser.disconnect();

  ({ browser, page } = await hideLetGoAndShow(run, display, port, 'dark'));
  check(await waitForPage(page, () => document.body?.innerText.includes('外観モード')), 'dark: the settings view is open again');
  check(await page.evaluate(() => document.documentElement.classList.contains('dark')), 'dark: the page is dark again');
  const darkAfter = await settledShot(page);
  keep('dark-settings-after', darkAfter);
  const darkShare = differingShare(darkBefore, darkAfter);
  check(darkShare < LOOK_TOLERANCE, `dark: the page looks as it did (${(darkShare * 100).toFixed(3)} % of pixels differ)`);

  // Undo takes back what was organised before the page was let go, twice.
  await clickButton(page, '戻る');
  check(await waitForPage(page, (t) => document.querySelector('.entry .msg')?.textContent === t, DONE), 'the main view shows the history entry');
  await clickButton(page, '元に戻す');
  check(
    await waitForPage(page, () => document.querySelector('[role=status]')?.textContent === '3 件の変更を元に戻しました。'),
    'undo reports the three moves taken back',
  );
  check(Object.keys(files).every((name) => existsSync(join(desktop, name))), 'the three files are back on the Desktop');
  const entries = await page.evaluate(() => document.querySelectorAll('.entry').length);
  check(entries === 2, `the history holds both entries (${entries})`);
  browser.disconnect();

  child.kill('SIGTERM');
  const { code } = await run.exited;
  check(code === 0, `the program ends with status 0 (got ${code})`);
} catch (error) {
  failed(error);
} finally {
  for (const run of runs) if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill('SIGKILL');
  if (failureCount() > 0) for (const run of runs) console.log(run.output.join('').slice(-4000));
  display?.xvfb.kill();
  rmSync(home, { recursive: true, force: true });
}
finish();
