// Start-up time and memory of the real program beside its floor (a
// benchmark, not a test).
//
//   node scripts/bench-startup.mjs [path/to/tidex] [--runs N] [--offscreen] [--floor PATH]
//                                  [--compare PATH]
//
// Runs under its own Xvfb (a real X11 window) unless --offscreen is given,
// each run on a fresh temporary HOME with a small Desktop.
// - start-up: from exec to the page's first contentful paint, and the
//   moments before and after it (see `phases`), from the page's own
//   timeline; also to the status line "待機中" seen over the DevTools
//   protocol (polled every 10 ms) as before; medians of N runs (5).
//   The floor is tidex-startup-floor (beside the program unless --floor
//   says where): a bare web view with the program's engine environment
//   showing a static page with the same status line, timed the same way.
//   Program and floor take turns within one run of the script, so that both
//   see the same machine; the ratio of the medians is printed. --compare
//   PATH takes turns with another build of the program as well (say, one of
//   an earlier commit) and prints its median and its ratio to this build's:
//   a change of a few per cent shows in one run, where separate runs of the
//   script differ by more than that.
// - memory: three separate runs of each, taking turns, without the DevTools
//   server; after the page has been idle for 5 s, RSS, PSS, private memory
//   (the pages no other process maps, clean and dirty) and private dirty
//   memory (what the tree wrote itself) summed over the process and every
//   process below it (the web engine's zygote, renderer and utility
//   processes), from /proc/PID/smaps_rollup: the run with the median private
//   dirty sum, and each sum's ratio to the floor's. PSS shares pages with
//   every other process that maps the same libraries, so it changes with
//   what else runs on the machine; private memory does not. The file system
//   is synced first: the pages of an executable built moments ago stay dirty
//   in the page cache until they are written back, and count as private
//   dirty memory of the process that maps them (1.3 MB of the program's).
//   Of the median runs, the private dirty memory by process (the program's,
//   the zygote, the renderer) and kind of mapping (the C heap, V8's heap,
//   Blink's, thread stacks, files; scripts/memory-kinds.mjs), beside the
//   floor's. Then one more run of each over DevTools for the page's script
//   heap and DOM nodes.
// To compare engine switches, set QTWEBENGINE_CHROMIUM_FLAGS: both pass it on
// after their own switches.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, descendants, freePort, makeHome, median, parentPid, programEnvironment, sleep, startXvfb, stopProgram } from '../tests/e2e/harness.mjs';
import { kindsOfProcess } from './memory-kinds.mjs';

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

// The moments of one start, in ms after exec, read from the page's own
// performance timeline (so the figures do not depend on the polling): the
// navigation's start (the window and its page made), the page's document
// received from the program (or the floor's data: URL), the markup parsed, the
// page's script evaluated and its view mounted (marks the page sets), the
// first paint with content, and the channel to the program ready.
const phases = [
  ['navigation', 'navigation started'],
  ['received', 'page received'],
  ['parsed', 'markup parsed'],
  ['evaluated', 'script evaluated'],
  ['paint', 'first contentful paint'],
  ['mounted', 'view mounted'],
  ['channel', 'channel ready'],
  ['ready', 'status line seen (polled)'],
];

async function startupRun(subject) {
  const home = makeBenchHome();
  const port = await freePort();
  const t0 = performance.now();
  const child = spawn(subject.path, [], { env: environment(home, port), stdio: 'ignore' });
  const { browser, page } = await connectToPage(port, { poll: 10, match: subject.match });
  await page.waitForFunction(() => document.body && document.body.innerText.includes('待機中'), { polling: 10, timeout: 20000 });
  const ready = performance.now() - t0;
  // The paint and the marks may come after the text is in the page; a
  // build without the marks (an earlier commit) times out here.
  await page
    .waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0 && (!document.querySelector('script[src]') || performance.getEntriesByName('tidex:channel-ready').length > 0), { polling: 50, timeout: 3000 })
    .catch(() => {});
  const timeline = await page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
    const navigation = performance.getEntriesByType('navigation')[0];
    return {
      origin: performance.timeOrigin,
      received: navigation ? navigation.responseEnd : null,
      parsed: navigation ? navigation.domInteractive : null,
      evaluated: at('tidex:script-evaluated'),
      paint: at('first-contentful-paint'),
      mounted: at('tidex:mounted'),
      channel: at('tidex:channel-ready'),
    };
  });
  browser.disconnect();
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
  // Exec in the page's clock: both count ms since 1970.
  const exec = performance.timeOrigin + t0;
  const since = (ms) => (ms === null ? null : timeline.origin + ms - exec);
  return {
    navigation: since(0),
    received: since(timeline.received),
    parsed: since(timeline.parsed),
    evaluated: since(timeline.evaluated),
    paint: since(timeline.paint),
    mounted: since(timeline.mounted),
    channel: since(timeline.channel),
    ready,
  };
}

// A process's kind: its --type= switch, the renderer being the zygote's
// child (forked from it, it keeps the zygote's command line), the program's
// own process "main".
function typeOf(pid, root) {
  if (pid === root) return 'main';
  const typeSwitch = (p) =>
    readFileSync(`/proc/${p}/cmdline`, 'utf8')
      .split('\0')
      .find((a) => a.startsWith('--type='))
      ?.slice(7) ?? 'other';
  const type = typeSwitch(pid);
  const parent = parentPid(pid);
  return type === 'zygote' && parent !== root && typeSwitch(parent) === 'zygote' ? 'renderer' : type;
}

// A process's sums from smaps_rollup, and its private dirty memory by kind
// of mapping (scripts/memory-kinds.mjs).
function memoryOf(pid, root) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
  const kinds = kindsOfProcess(pid);
  return { pid, type: typeOf(pid, root), rss: kb('Rss'), pss: kb('Pss'), private: kb('Private_Clean') + kb('Private_Dirty'), dirty: kb('Private_Dirty'), kinds };
}

// The page's own figures after 5 s idle, over DevTools: its script heap and
// its DOM.
async function heapRun(subject) {
  const home = makeBenchHome();
  const port = await freePort();
  const child = spawn(subject.path, [], { env: environment(home, port), stdio: 'ignore' });
  const { browser, page } = await connectToPage(port, { poll: 10, match: subject.match });
  await sleep(5000);
  const metrics = await page.metrics();
  browser.disconnect();
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
  return metrics;
}

async function memoryRun(path) {
  const home = makeBenchHome();
  const child = spawn(path, [], { env: environment(home, null), stdio: 'ignore' });
  await sleep(6000); // start-up (< 1 s) and then 5 s idle
  // A helper process that ended meanwhile is left out.
  const procs = descendants(child.pid)
    .filter((pid) => existsSync(`/proc/${pid}`))
    .map((pid) => memoryOf(pid, child.pid));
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
  const medianOf = (name, key) => {
    const values = times[name].map((t) => t[key]).filter((v) => v !== null);
    return values.length === times[name].length ? median(values) : null;
  };
  for (const { name } of subjects) {
    console.log(`start-up of ${name}, exec to first contentful paint (ms): ${times[name].map((t) => (t.paint ?? NaN).toFixed(0)).join(', ')}`);
  }
  console.log(`where the time goes, medians in ms after exec:`);
  console.log(`  ${''.padEnd(28)}${subjects.map(({ name }) => name.padStart(9)).join('')}`);
  for (const [key, label] of phases) {
    const cells = subjects.map(({ name }) => {
      const value = medianOf(name, key);
      return (value === null ? '-' : value.toFixed(0)).padStart(9);
    });
    console.log(`  ${label.padEnd(28)}${cells.join('')}`);
  }
  const [programMs, floorMs] = [medianOf('tidex', 'paint'), medianOf('floor', 'paint')];
  console.log(`start-up median, exec to first contentful paint: tidex ${programMs.toFixed(0)} ms, floor ${floorMs.toFixed(0)} ms, ratio ${(programMs / floorMs).toFixed(2)}`);
  const [programReady, floorReady] = [medianOf('tidex', 'ready'), medianOf('floor', 'ready')];
  console.log(`start-up median, exec to the status line seen (polled): tidex ${programReady.toFixed(0)} ms, floor ${floorReady.toFixed(0)} ms, ratio ${(programReady / floorReady).toFixed(2)}`);
  if (times.compare) {
    const compareMs = medianOf('compare', 'paint');
    console.log(`first contentful paint of the compared build: ${compareMs.toFixed(0)} ms; tidex / compared ${(programMs / compareMs).toFixed(2)}`);
  }
  const mb = (kb) => (kb / 1024).toFixed(1).padStart(6);
  const sums = {};
  execFileSync('sync');
  const memoryRuns = Object.fromEntries(subjects.map(({ name }) => [name, []]));
  for (let i = 0; i < 3; i++) {
    for (const { name, path } of subjects) memoryRuns[name].push(await memoryRun(path));
  }
  const dirtyOf = (procs) => procs.reduce((s, p) => s + p.dirty, 0);
  for (const { name } of subjects) {
    const byDirty = [...memoryRuns[name]].sort((a, b) => dirtyOf(a) - dirtyOf(b));
    const procs = byDirty[1];
    console.log(`memory of ${name} with the page idle (private dirty of the three runs: ${byDirty.map((p) => mb(dirtyOf(p)).trim()).join(', ')} MB):`);
    for (const p of procs) {
      console.log(`  ${String(p.pid).padStart(7)} ${p.type.padEnd(12)} RSS ${mb(p.rss)} MB  PSS ${mb(p.pss)} MB  private ${mb(p.private)} MB  private dirty ${mb(p.dirty)} MB`);
    }
    const sum = (key) => procs.reduce((s, p) => s + p[key], 0);
    sums[name] = { rss: sum('rss'), pss: sum('pss'), private: sum('private'), dirty: sum('dirty') };
    const t = sums[name];
    console.log(`  ${procs.length} processes: RSS ${mb(t.rss)} MB, PSS ${mb(t.pss)} MB, private ${mb(t.private)} MB, private dirty ${mb(t.dirty)} MB`);
  }
  // Where the private dirty memory of the median runs sits: per process
  // and kind of mapping, in kB, each beside the floor's; rows that differ
  // from the floor's by less than 40 kB in every build are left out.
  const medianRuns = Object.fromEntries(subjects.map(({ name }) => [name, [...memoryRuns[name]].sort((a, b) => dirtyOf(a) - dirtyOf(b))[1]]));
  const cells = new Map();
  for (const { name } of subjects) {
    for (const p of medianRuns[name]) {
      for (const [kind, kb] of [['all', p.dirty], ...p.kinds]) {
        const key = `${p.type}\t${kind}`;
        if (!cells.has(key)) cells.set(key, {});
        cells.get(key)[name] = (cells.get(key)[name] ?? 0) + kb;
      }
    }
  }
  console.log(`private dirty memory of the median runs by process and kind of mapping (kB):`);
  console.log(`  ${'process'.padEnd(10)}${'kind'.padEnd(34)}${subjects.map(({ name }) => name.padStart(9)).join('')}${subjects.filter((s) => s.name !== 'floor').map(({ name }) => `${name}-floor`.padStart(15)).join('')}`);
  const order = (key) => (key.endsWith('\tall') ? '' : key);
  for (const [key, row] of [...cells].sort((a, b) => a[0].split('\t')[0].localeCompare(b[0].split('\t')[0]) || order(a[0]).localeCompare(order(b[0])))) {
    const [type, kind] = key.split('\t');
    const differences = subjects.filter((s) => s.name !== 'floor').map(({ name }) => (row[name] ?? 0) - (row.floor ?? 0));
    if (kind !== 'all' && differences.every((d) => Math.abs(d) < 40)) continue;
    const label = kind === 'all' ? 'all' : `  ${kind}`;
    console.log(`  ${type.padEnd(10)}${label.slice(0, 33).padEnd(34)}${subjects.map(({ name }) => String(row[name] ?? 0).padStart(9)).join('')}${differences.map((d) => String(d).padStart(15)).join('')}`);
  }
  const ratios = (name) => ['rss', 'pss', 'private', 'dirty'].map((key) => (sums[name][key] / sums.floor[key]).toFixed(2));
  for (const { name } of subjects.filter((s) => s.name !== 'floor')) {
    const [rss, pss, own, dirty] = ratios(name);
    console.log(`memory of ${name} / floor: RSS ${rss}, PSS ${pss}, private ${own}, private dirty ${dirty}`);
  }
  for (const subject of subjects) {
    const m = await heapRun(subject);
    console.log(`page of ${subject.name} after 5 s idle: JS heap ${(m.JSHeapUsedSize / 1048576).toFixed(2)} MB used of ${(m.JSHeapTotalSize / 1048576).toFixed(2)} MB, ${m.Nodes} DOM nodes, ${m.Documents} documents`);
  }
} finally {
  display?.xvfb.kill();
}
