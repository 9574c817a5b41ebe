// The page's preview dialogs on a growing Desktop, in the real program (a
// benchmark that prints figures, not a test).
//
//   node scripts/bench-page.mjs [path/to/tidex] [--rounds N] [--compare-lite] [--floor PATH]
//
// The program runs offscreen on a fresh temporary HOME and is driven over the
// DevTools protocol. Its Desktop grows from 10 files and 10 folders to 3,000
// and 1,000, then to 20,000 and 5,000, then to 150,000 and 20,000. At each size the organise preview and
// the classification preview are opened (a real click on the action button)
// and cancelled, N times each (3). For every opening it records:
// - shown: from the button's click to the first frame painted with the dialog
//   (the frame's animation callbacks, then a task after the paint), split at
//   the command's reply as it reaches the web channel's transport: the
//   program's share (call sent to the reply's last part received) and the
//   page's own;
// - the longest task the page ran from the click until 300 ms after that
//   (PerformanceObserver, entry type "longtask"; tasks under 50 ms are not
//   reported, so "< 50" means none);
// - script and layout time of the page meanwhile (Performance.getMetrics);
// - the page's JavaScript heap after a forced garbage collection and its DOM
//   node count, before the click and after the dialog has closed.
// - the reply's text as the page's transport received it (the first opening
//   at each size), for the floor below.
// Then an organise of the 150,000 files through the page (click, preview,
// "実行する", until the result shows in the status line). Start-up (exec to
// the status line "待機中") and the whole process tree's PSS with the page
// idle, and the renderer's PSS at the end, complete each run.
//
// The floor of each preview: once the program has ended, the same reply text
// goes to tidex-page-floor (beside the program unless --floor PATH), a bare
// web view with the program's engine environment whose bare page calls a bare
// web channel object and JSON.parse's its answer, N times; it times the call
// to the parse's end. Each preview's time is printed beside the floor's and
// their ratio: what the program adds to the delivery of its own bytes.
//
// --compare-lite runs everything twice, with V8's lite mode on and off
// (QTWEBENGINE_CHROMIUM_FLAGS="--js-flags=--lite-mode" or "--no-lite-mode":
// the program passes these on after its own switches, so they replace its own
// --js-flags), and prints the two side by side. Any other
// QTWEBENGINE_CHROMIUM_FLAGS in the environment is passed on as well.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, descendants, freePort, makeHome, median, parentPid, programEnvironment, sleep, stopProgram } from '../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const index = argv.indexOf(name);
  return index >= 0 ? argv[index + 1] : fallback;
};
const rounds = Number(option('--rounds', 3));
const compareLite = argv.includes('--compare-lite');
const program = resolve(argv.find((a, i) => !a.startsWith('--') && !['--rounds', '--floor'].includes(argv[i - 1])) ?? join(here, '../build/tidex'));
const floor = resolve(option('--floor', join(dirname(program), 'tidex-page-floor')));

const SIZES = [
  { files: 10, folders: 10 },
  { files: 3000, folders: 1000 },
  { files: 20000, folders: 5000 },
  { files: 150000, folders: 20000 },
];

const PREVIEWS = [
  { kind: 'organise', button: '拡張子ごとに整理', counts: 'files' },
  { kind: 'classify', button: '内容で分類', counts: 'folders' },
];

// --- The Desktop ---------------------------------------------------------------

const EXTENSIONS = ['pdf', 'txt', 'jpg', 'png', 'docx', 'xlsx', 'zip', 'mp4', 'csv', 'html'];
const PROJECT_FILES = ['index.html', 'main.py', 'design.psd', 'report.docx', 'memo.txt', 'notes.md'];

// File i: mostly short names, every seventh a long Japanese one that the
// dialog cuts with an ellipsis.
function fileName(i) {
  const ext = EXTENSIONS[i % EXTENSIONS.length];
  const n = String(i).padStart(5, '0');
  return i % 7 === 0 ? `2026年度_第3四半期_営業会議_議事録_最終版_修正済み_${n}.${ext}` : `file-${n}.${ext}`;
}

// Adds files and folders to the Desktop until it holds `files` and `folders`.
function growDesktop(desktop, have, want) {
  for (let i = have.files; i < want.files; i++) writeFileSync(join(desktop, fileName(i)), '');
  for (let i = have.folders; i < want.folders; i++) {
    const folder = join(desktop, `project-${String(i).padStart(5, '0')}`);
    mkdirSync(folder);
    writeFileSync(join(folder, PROJECT_FILES[i % PROJECT_FILES.length]), '');
  }
}

// --- Processes -------------------------------------------------------------------

// PSS in MB of the process tree below `pid`, in all and of its renderer. The
// renderer is forked from the web engine's zygote and keeps the zygote's
// command line: it is the zygote's child.
function treeMemory(pid) {
  const tree = descendants(pid);
  const isZygote = (p) => readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('--type=zygote');
  let total = 0;
  let renderer = 0;
  for (const p of tree) {
    try {
      const pss = Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))?.[1] ?? 0) / 1024;
      total += pss;
      if (p !== pid && isZygote(p) && isZygote(parentPid(p))) renderer += pss;
    } catch {}
  }
  return { total, renderer };
}

// --- The page --------------------------------------------------------------------

// Clicks the visible button whose text is exactly `text`. The handle is let
// go at once: a kept handle would keep a closed dialog's elements alive.
async function click(page, text) {
  const handle = await page.evaluateHandle(
    (t) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === t && b.getClientRects().length > 0) ?? null,
    text,
  );
  try {
    const element = handle.asElement();
    if (!element) throw new Error(`no visible button "${text}"`);
    await element.click();
  } finally {
    await handle.dispose();
  }
}

// Keeps every long task the page runs from now on.
function observeLongTasks(page) {
  return page.evaluate(() => {
    window.benchLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.benchLongTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ entryTypes: ['longtask'] });
  });
}

// Arms the clock: the next click is the start, the first frame painted with
// the dialog the end.
function armDialogClock(page) {
  return page.evaluate(() => {
    const clock = { clickAt: null, sentAt: null, repliedAt: null, shownAt: null, replyMessages: [] };
    window.benchClock = clock;
    addEventListener('click', () => (clock.clickAt = performance.now()), { capture: true, once: true });
    // The web channel's transport: the first message out after the click is
    // the command's call, the large ones in until the dialog shows are its
    // reply (a long one comes in parts, the last of which is the reply
    // signal).
    const transport = window.qt.webChannelTransport;
    if (!transport.benchWrapped) {
      transport.benchWrapped = true;
      const send = transport.send;
      transport.send = function (data) {
        if (window.benchClock.clickAt !== null && window.benchClock.sentAt === null) window.benchClock.sentAt = performance.now();
        return send.call(this, data);
      };
      const onmessage = transport.onmessage;
      transport.onmessage = function (message) {
        const c = window.benchClock;
        if (c.sentAt !== null && c.shownAt === null && String(message.data).length > 200) {
          c.repliedAt = performance.now();
          c.replyMessages.push(message.data); // only kept: the floor's input, read after the clock
        }
        return onmessage.call(this, message);
      };
    }
    const painted = () => requestAnimationFrame(() => setTimeout(() => (clock.shownAt = performance.now())));
    if (document.querySelector('[role="dialog"]')) return;
    const observer = new MutationObserver(() => {
      if (!document.querySelector('[role="dialog"]')) return;
      observer.disconnect();
      painted();
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
}

async function dialogClock(page) {
  await page.waitForFunction(() => window.benchClock.shownAt !== null, { polling: 20, timeout: 120000 });
  await sleep(300); // long tasks are reported after they end
  return page.evaluate(() => {
    const { clickAt, sentAt, repliedAt, shownAt } = window.benchClock;
    const longest = window.benchLongTasks
      .filter((t) => t.start + t.duration >= clickAt && t.start <= shownAt + 300)
      .reduce((max, t) => Math.max(max, t.duration), 0);
    return { shown: shownAt - clickAt, program: repliedAt - sentAt, page: shownAt - repliedAt, longest };
  });
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const value = (name) => list.find((m) => m.name === name)?.value ?? 0;
  return { script: value('ScriptDuration') * 1000, layout: (value('LayoutDuration') + value('RecalcStyleDuration')) * 1000 };
}

// The page's JavaScript heap (MB) after a full garbage collection, and its DOM nodes.
async function pageMemory(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const { nodes } = await cdp.send('Memory.getDOMCounters');
  return { heap: usedSize / 1048576, nodes };
}

// The reply text of the last opening: the JSON argument of the reply signal
// and of each part before it in the channel's messages (the longest string
// among each message's arguments), joined.
function replyText(page) {
  return page.evaluate(() => {
    const messages = window.benchClock.replyMessages.map((data) => JSON.parse(data));
    window.benchClock.replyMessages = [];
    const longest = (message) => (message.args ?? []).filter((a) => typeof a === 'string').reduce((a, b) => (b.length > a.length ? b : a), '');
    return messages.map(longest).join('');
  });
}

const noDialog = (page) => page.waitForFunction(() => !document.querySelector('[role="dialog"]'), { polling: 20, timeout: 120000 });

async function openAndCancel(page, cdp, label, keepReply) {
  const before = await pageMemory(cdp);
  const m0 = await metrics(cdp);
  await armDialogClock(page);
  await click(page, label);
  const { shown, program: backend, page: own, longest } = await dialogClock(page);
  const m1 = await metrics(cdp);
  const rows = await page.evaluate(() => document.querySelectorAll('[role="dialog"] li').length);
  const reply = keepReply ? await replyText(page) : null;
  await click(page, 'キャンセル');
  await noDialog(page);
  await sleep(300);
  const after = await pageMemory(cdp);
  return { shown, backend, own, longest, script: m1.script - m0.script, layout: m1.layout - m0.layout, rows, before, after, reply };
}


// --- One run of the program ---------------------------------------------------------

async function run(label, engineFlags) {
  const home = makeHome('tidex-bench-page-');
  const desktop = join(home, 'Desktop');
  let have = { files: 0, folders: 0 };
  growDesktop(desktop, have, SIZES[0]);
  have = SIZES[0];

  const port = await freePort();
  const env = programEnvironment(home, { port });
  if (engineFlags) env.QTWEBENGINE_CHROMIUM_FLAGS = [process.env.QTWEBENGINE_CHROMIUM_FLAGS, engineFlags].filter(Boolean).join(' ');
  const t0 = performance.now();
  const child = spawn(program, [], { env, stdio: 'ignore' });
  const result = { label, steps: [] };
  try {
    const { browser, page } = await connectToPage(port, { poll: 10, timeout: 240000 }); // also the protocol timeout: a frozen page may take long
    await page.waitForFunction(() => document.body && document.body.innerText.includes('待機中'), { polling: 10, timeout: 20000 });
    result.startup = performance.now() - t0;
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    await observeLongTasks(page);
    await sleep(3000);
    result.idle = treeMemory(child.pid);
    result.idlePage = await pageMemory(cdp);

    for (const size of SIZES) {
      growDesktop(desktop, have, size);
      have = size;
      for (const preview of PREVIEWS) {
        const samples = [];
        for (let r = 0; r < rounds; r++) samples.push(await openAndCancel(page, cdp, preview.button, r === 0));
        result.steps.push({ kind: preview.kind, count: size[preview.counts], samples, reply: samples[0].reply });
        samples[0].reply = null;
        const s = result.steps.at(-1);
        console.log(
          `  [${label}] ${preview.kind.padEnd(8)} ${String(s.count).padStart(6)}: shown ${samples.map((x) => x.shown.toFixed(0)).join(', ')} ms` +
            ` (reply ${samples.map((x) => x.backend.toFixed(0)).join(', ')} ms after the call, painted ${samples.map((x) => x.own.toFixed(0)).join(', ')} ms after the reply); ` +
            `longest task ${Math.max(...samples.map((x) => x.longest)).toFixed(0)} ms; rows in the DOM ${samples[0].rows}`,
        );
      }
    }

    // An organise of everything through the page.
    await armDialogClock(page);
    await click(page, '拡張子ごとに整理');
    await dialogClock(page);
    const m0 = await metrics(cdp);
    const tExecute = performance.now();
    await click(page, '実行する');
    const done = `${have.files} 個のファイルを整理しました。`;
    await page.waitForFunction((t) => document.body.innerText.includes(t), { polling: 20, timeout: 300000 }, done);
    const m1 = await metrics(cdp);
    result.organise = { files: have.files, time: performance.now() - tExecute, script: m1.script - m0.script };
    result.end = treeMemory(child.pid);
    result.endPage = await pageMemory(cdp);
    await cdp.detach();
    browser.disconnect();
  } finally {
    await stopProgram(child, 15000);
    rmSync(home, { recursive: true, force: true });
  }
  for (const step of result.steps) {
    step.floor = await floorTimes(step.reply, engineFlags);
    step.replyBytes = Buffer.byteLength(step.reply);
    step.reply = null;
    console.log(
      `  [${label}] ${step.kind.padEnd(8)} ${String(step.count).padStart(6)}: floor ${step.floor.map(f0).join(', ')} ms for the same ${kB(step.replyBytes)} kB reply`,
    );
  }
  return result;
}

// The floor's times (ms) for `reply`, in a bare web view on a fresh HOME.
async function floorTimes(reply, engineFlags) {
  const home = makeHome('tidex-bench-page-floor-');
  const file = join(home, 'reply.json');
  writeFileSync(file, reply);
  const env = programEnvironment(home);
  if (engineFlags) env.QTWEBENGINE_CHROMIUM_FLAGS = [process.env.QTWEBENGINE_CHROMIUM_FLAGS, engineFlags].filter(Boolean).join(' ');
  try {
    const child = spawn(floor, [file, String(rounds)], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    const status = await new Promise((done) => child.on('exit', (code) => done(code)));
    clearTimeout(timer);
    if (status !== 0) throw new Error(`${floor} ended with status ${status}`);
    return JSON.parse(out.trim());
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

// --- Report ----------------------------------------------------------------------------

const f0 = (x) => x.toFixed(0);
const f1 = (x) => x.toFixed(1);
const f2 = (x) => x.toFixed(2);
const kB = (bytes) => (bytes / 1024).toFixed(0);

function report(r) {
  console.log(`\n${r.label}`);
  console.log(`  start-up (exec to page ready): ${f0(r.startup)} ms`);
  console.log(`  idle: process tree PSS ${f1(r.idle.total)} MB, renderer ${f1(r.idle.renderer)} MB, JS heap ${f1(r.idlePage.heap)} MB`);
  console.log(
    '  preview   count   shown (median)  floor (median)  ratio    reply  longest task  script  style+layout  heap before -> after  DOM nodes before -> after',
  );
  for (const s of r.steps) {
    const m = (key) => median(s.samples.map((x) => x[key]));
    const last = s.samples.at(-1);
    const floorMs = median(s.floor);
    console.log(
      `  ${s.kind.padEnd(8)} ${String(s.count).padStart(6)} ${f0(m('shown')).padStart(10)} ms ${f1(floorMs).padStart(11)} ms ${f2(m('shown') / floorMs).padStart(6)}` +
        ` ${kB(s.replyBytes).padStart(5)} kB ${f0(Math.max(...s.samples.map((x) => x.longest))).padStart(6)} ms` +
        ` ${f0(m('script')).padStart(5)} ms ${f0(m('layout')).padStart(8)} ms ${f1(last.before.heap).padStart(10)} -> ${f1(last.after.heap)} MB` +
        ` ${String(last.before.nodes).padStart(10)} -> ${last.after.nodes}`,
    );
  }
  for (const kind of ['organise', 'classify']) {
    const steps = r.steps.filter((s) => s.kind === kind);
    const t = (s) => median(s.samples.map((x) => x.shown));
    const first = steps[0];
    const last = steps.at(-1);
    const ratio = t(last) / t(first);
    const heapGrowth = (last.samples.at(-1).after.heap / last.samples.at(-1).before.heap - 1) * 100;
    console.log(
      `  ${kind}: t(${last.count}) / t(${first.count}) = ${ratio.toFixed(2)}; longest task at ${last.count}: ${f0(Math.max(...last.samples.map((x) => x.longest)))} ms;` +
        ` heap after closing vs before: ${heapGrowth >= 0 ? '+' : ''}${heapGrowth.toFixed(1)} %`,
    );
  }
  console.log(`  organise of ${r.organise.files} files through the page: ${f0(r.organise.time)} ms (script ${f0(r.organise.script)} ms)`);
  console.log(`  at the end: process tree PSS ${f1(r.end.total)} MB, renderer ${f1(r.end.renderer)} MB, JS heap ${f1(r.endPage.heap)} MB`);
}

for (const path of [program, floor]) {
  if (!existsSync(path)) {
    console.error(`no program at ${path}: run make first`);
    process.exit(2);
  }
}
console.log(`program: ${program}; floor: ${floor}; ${rounds} rounds per preview; offscreen`);
const configurations = compareLite
  ? [
      ['V8 lite mode on', '--js-flags=--lite-mode'],
      ['V8 lite mode off', '--js-flags=--no-lite-mode'],
    ]
  : [['as built', null]];
const results = [];
for (const [label, flags] of configurations) results.push(await run(label, flags));
for (const r of results) report(r);
if (results.length === 2) {
  const [on, off] = results;
  const scriptOf = (r) => r.steps.reduce((s, step) => s + median(step.samples.map((x) => x.script)), 0);
  console.log('\nlite mode on vs off');
  console.log(`  start-up: ${f0(on.startup)} vs ${f0(off.startup)} ms`);
  console.log(`  idle process tree PSS: ${f1(on.idle.total)} vs ${f1(off.idle.total)} MB (saves ${f1(off.idle.total - on.idle.total)} MB)`);
  console.log(`  renderer PSS at the end: ${f1(on.end.renderer)} vs ${f1(off.end.renderer)} MB (saves ${f1(off.end.renderer - on.end.renderer)} MB)`);
  console.log(`  script time of all previews (sum of medians): ${f0(scriptOf(on))} vs ${f0(scriptOf(off))} ms`);
  console.log(`  organise of ${on.organise.files} files: ${f0(on.organise.time)} vs ${f0(off.organise.time)} ms (script ${f0(on.organise.script)} vs ${f0(off.organise.script)} ms)`);
}
