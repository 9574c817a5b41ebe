// Start-up time and memory of the real program beside its floor (a
// benchmark, not a test).
//
//   node scripts/bench-startup.mjs [path/to/tidex] [--runs N] [--offscreen] [--floor PATH]
//                                  [--compare PATH]
//
// Runs under its own Xvfb (a real X11 window) unless --offscreen is given,
// each run on a fresh temporary HOME with a small Desktop.
// - start-up: from exec to the page showing its status line "待機中", seen
//   over the DevTools protocol (polled every 10 ms); median of N runs (5).
//   The floor is tidex-startup-floor (beside the program unless --floor
//   says where): a bare web view with the program's engine environment
//   showing a static page with the same status line, timed the same way.
//   Program and floor take turns within one run of the script, so that both
//   see the same machine; the ratio of the medians is printed. --compare
//   PATH takes turns with another build of the program as well (say, one of
//   an earlier commit) and prints its median and its ratio to this build's:
//   a change of a few per cent shows in one run, where separate runs of the
//   script differ by more than that.
// - memory: a separate run of each without the DevTools server; after the
//   page has been idle for 5 s, RSS and PSS summed over the process and every
//   process below it (the web engine's zygote, renderer and utility
//   processes), from /proc/PID/smaps_rollup.
// To compare engine switches, set QTWEBENGINE_CHROMIUM_FLAGS: both pass it on
// after their own switches.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, descendants, freePort, makeHome, median, programEnvironment, sleep, startXvfb, stopProgram } from '../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const argv = process.argv.slice(2);
const offscreen = argv.includes('--offscreen');
const runsIndex = argv.indexOf('--runs');
const runs = runsIndex >= 0 ? Number(argv[runsIndex + 1]) : 5;
const floorIndex = argv.indexOf('--floor');
const compareIndex = argv.indexOf('--compare');
const valueOf = (i) => i > 0 && ['--runs', '--floor', '--compare'].includes(argv[i - 1]);
const program = resolve(argv.find((a, i) => !a.startsWith('--') && !valueOf(i)) ?? join(here, '../build/tidex'));
const floor = resolve(floorIndex >= 0 ? argv[floorIndex + 1] : join(dirname(program), 'tidex-startup-floor'));

// What is timed: the program, whose page is tidex://localhost/, and the floor,
// whose static page is a data: URL.
const isProgramPage = (url) => url.startsWith('tidex://localhost/');
const subjects = [
  { name: 'tidex', path: program, match: isProgramPage },
  { name: 'floor', path: floor, match: (url) => url.startsWith('data:') },
];
if (compareIndex >= 0) subjects.push({ name: 'compare', path: resolve(argv[compareIndex + 1]), match: isProgramPage });

const makeBenchHome = () => makeHome('tidex-bench-', { 'a.pdf': 'a.pdf', 'b.txt': 'b.txt', 'c.jpg': 'c.jpg' });

let display = null;

const environment = (home, port) => programEnvironment(home, { port, display: offscreen ? null : display.n });

async function startupRun(subject) {
  const home = makeBenchHome();
  const port = await freePort();
  const t0 = performance.now();
  const child = spawn(subject.path, [], { env: environment(home, port), stdio: 'ignore' });
  const { browser, page } = await connectToPage(port, { poll: 10, match: subject.match });
  await page.waitForFunction(() => document.body && document.body.innerText.includes('待機中'), { polling: 10, timeout: 20000 });
  const ready = performance.now() - t0;
  browser.disconnect();
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
  return ready;
}

function memoryOf(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
  const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  const type = cmd.find((a) => a.startsWith('--type='))?.slice(7) ?? cmd[0].split('/').pop();
  return { pid, type, rss: kb('Rss'), pss: kb('Pss') };
}

async function memoryRun(path) {
  const home = makeBenchHome();
  const child = spawn(path, [], { env: environment(home, null), stdio: 'ignore' });
  await sleep(6000); // start-up (< 1 s) and then 5 s idle
  const procs = descendants(child.pid).map(memoryOf);
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
  return procs;
}

for (const { path } of subjects) {
  if (!existsSync(path)) {
    console.error(`no program at ${path}: run make first`);
    process.exit(2);
  }
}
try {
  if (!offscreen) display = await startXvfb();
  const times = Object.fromEntries(subjects.map(({ name }) => [name, []]));
  for (let i = 0; i < runs; i++) {
    // Change who goes first, so that none always starts on a warmer machine.
    const order = subjects.map((_, k) => subjects[(i + k) % subjects.length]);
    for (const subject of order) times[subject.name].push(await startupRun(subject));
  }
  console.log(`platform: ${offscreen ? 'offscreen' : `Xvfb :${display.n}`}`);
  for (const { name } of subjects) {
    console.log(`start-up of ${name}, exec to page ready (ms): ${times[name].map((t) => t.toFixed(0)).join(', ')}`);
  }
  const [programMs, floorMs] = [median(times.tidex), median(times.floor)];
  console.log(`start-up median: tidex ${programMs.toFixed(0)} ms, floor ${floorMs.toFixed(0)} ms, ratio ${(programMs / floorMs).toFixed(2)}`);
  if (times.compare) {
    const compareMs = median(times.compare);
    console.log(`start-up median of the compared build: ${compareMs.toFixed(0)} ms; tidex / compared ${(programMs / compareMs).toFixed(2)}`);
  }
  for (const { name, path } of subjects) {
    const procs = await memoryRun(path);
    console.log(`memory of ${name} with the page idle:`);
    for (const p of procs) console.log(`  ${String(p.pid).padStart(7)} ${p.type.padEnd(12)} RSS ${(p.rss / 1024).toFixed(1).padStart(6)} MB  PSS ${(p.pss / 1024).toFixed(1).padStart(6)} MB`);
    const sum = (key) => procs.reduce((s, p) => s + p[key], 0) / 1024;
    console.log(`  ${procs.length} processes: RSS ${sum('rss').toFixed(1)} MB, PSS ${sum('pss').toFixed(1)} MB`);
  }
} finally {
  display?.xvfb.kill();
}
