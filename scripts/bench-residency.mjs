// What the program's process tree holds while its window is hidden, and how
// soon the window is usable again (a benchmark, not a test).
//
//   node scripts/bench-residency.mjs [path/to/tidex] [--runs N]
//
// Under its own Xvfb, each run on a fresh temporary HOME whose Desktop holds
// three files: the program starts, organises the three files through its
// page (over the DevTools protocol, which is then left), and the PSS of the
// whole tree (the process and every one below it, /proc/PID/smaps_rollup) is
// summed four times:
//   shown          the window shown, the page idle for 5 s
//   hidden, kept   1.5 s after the window was closed (hidden), before the
//                  page is let go
//   hidden         8 s after it was closed: the page let go
//   shown again    5 s after a second start showed the window again
// Show time: from the second start's exec to the page, loaded again, showing
// the status line and the history entry it showed before (polled every 10 ms
// over DevTools). Medians of N runs (3).
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, descendants, freePort, makeHome, median, parentPid, programEnvironment, sleep, startXvfb, stopProgram } from '../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runsIndex = argv.indexOf('--runs');
const runs = runsIndex >= 0 ? Number(argv[runsIndex + 1]) : 3;
const program = resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--runs') ?? join(here, '../build/tidex'));
const closeWindow = join(here, 'x11-close-window.py');
const DONE = '3 個のファイルを整理しました。';

// The engine's type of process `pid`: main, zygote, renderer (a zygote's
// child that is a zygote by its command line too), utility, ...
function processType(pid) {
  const typeOf = (p) => readFileSync(`/proc/${p}/cmdline`, 'utf8').split('\0').find((a) => a.startsWith('--type='))?.slice(7) ?? 'main';
  const type = typeOf(pid);
  return type === 'zygote' && typeOf(parentPid(pid)) === 'zygote' ? 'renderer' : type;
}

function pssOfTree(pid) {
  const procs = descendants(pid).map((p) => {
    const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
    return { type: processType(p), pss: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) / 1024 };
  });
  return { total: procs.reduce((s, p) => s + p.pss, 0), procs };
}

const describe = ({ total, procs }) =>
  `${total.toFixed(1)} MB (${procs.map((p) => `${p.type} ${p.pss.toFixed(1)}`).join(', ')})`;

async function clickButton(page, text) {
  await page.waitForFunction((t) => [...document.querySelectorAll('button')].some((b) => b.textContent.includes(t)), { polling: 20, timeout: 10000 }, text);
  await page.evaluate((t) => [...document.querySelectorAll('button')].find((b) => b.textContent.includes(t)).click(), text);
}

async function oneRun(display) {
  const home = makeHome('tidex-bench-', { 'a.pdf': 'a', 'b.txt': 'b', 'c.jpg': 'c' });
  const port = await freePort();
  const env = programEnvironment(home, { port, display: display.n });
  const child = spawn(program, [], { env, stdio: 'ignore' });
  try {
    const first = await connectToPage(port);
    await first.page.waitForFunction(() => document.body?.innerText.includes('待機中'), { polling: 20, timeout: 20000 });
    await clickButton(first.page, '拡張子ごとに整理');
    await clickButton(first.page, '実行する');
    await first.page.waitForFunction((t) => document.body.innerText.includes(t), { polling: 20, timeout: 10000 }, DONE);
    first.browser.disconnect();
    await sleep(5000);
    const shown = pssOfTree(child.pid);

    const closed = spawnSync('python3', [closeWindow, `:${display.n}`, 'Tidex']);
    if (closed.status !== 0) throw new Error(`closing the window failed: ${closed.stderr}`);
    await sleep(1500);
    const kept = pssOfTree(child.pid);
    await sleep(6500);
    const hidden = pssOfTree(child.pid);

    const t0 = performance.now();
    spawnSync(program, [], { env: { ...env, QTWEBENGINE_REMOTE_DEBUGGING: '' }, stdio: 'ignore' });
    const again = await connectToPage(port, { poll: 10 });
    await again.page.waitForFunction(
      (t) => document.querySelector('[role=status]')?.textContent === t && document.querySelector('.entry .msg')?.textContent === t,
      { polling: 10, timeout: 20000 },
      DONE,
    );
    const showMs = performance.now() - t0;
    again.browser.disconnect();
    await sleep(5000);
    const shownAgain = pssOfTree(child.pid);
    return { shown, kept, hidden, shownAgain, showMs };
  } finally {
    await stopProgram(child);
    rmSync(home, { recursive: true, force: true });
  }
}

const display = await startXvfb();
try {
  const results = [];
  for (let i = 0; i < runs; i++) {
    const r = await oneRun(display);
    results.push(r);
    console.log(`run ${i + 1}: shown ${describe(r.shown)}`);
    console.log(`       hidden, kept ${describe(r.kept)}`);
    console.log(`       hidden ${describe(r.hidden)}`);
    console.log(`       shown again ${describe(r.shownAgain)}; usable after ${r.showMs.toFixed(0)} ms`);
  }
  const m = (key) => median(results.map((r) => r[key].total));
  const show = median(results.map((r) => r.showMs));
  console.log(`platform: Xvfb :${display.n}, ${runs} runs (medians)`);
  console.log(`PSS of the tree: shown ${m('shown').toFixed(1)} MB, hidden before the page is let go ${m('kept').toFixed(1)} MB, hidden ${m('hidden').toFixed(1)} MB (${(m('hidden') / m('shown')).toFixed(2)} of shown), shown again ${m('shownAgain').toFixed(1)} MB`);
  console.log(`shown again and usable: ${show.toFixed(0)} ms after the second start`);
} finally {
  display.xvfb.kill();
}
