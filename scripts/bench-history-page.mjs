// The history's record of a large organise in the real program: how fast its
// dialog opens and its search answers, and what the page holds meanwhile (a
// benchmark that prints figures, not a test).
//
//   node scripts/bench-history-page.mjs [path/to/tidex] [--files N] [--rounds R]
//
// The program runs offscreen on a fresh temporary HOME, driven over the
// DevTools protocol. N files (100,000) are organised through the page; then,
// R times each (5), with the median and the slowest printed:
// - open: from the click on the history entry to the first frame that draws
//   the record's first rows (the total and the first page of rows come from
//   the program with get_history_rows);
// - end: from putting the list's scroll position at its end to the frame that
//   draws its last row (the list asks for the rows near it once it rests, 50 ms);
// - search: from a text put into the search field to the frame that draws
//   the entries whose records match (find_in_history over every row kept;
//   the field waits 100 ms for typing to pause first, printed apart);
// and the page's JavaScript heap after a forced garbage collection and its
// DOM node count: before the dialog opens, with it open at the list's end,
// and after it has closed.
import { spawn } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, freePort, makeHome, median, programEnvironment, stopProgram, waitFor } from '../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const index = argv.indexOf(name);
  return index >= 0 ? argv[index + 1] : fallback;
};
const files = Number(option('--files', 100000));
const rounds = Number(option('--rounds', 5));
const program = resolve(argv.find((a, i) => !a.startsWith('--') && !['--files', '--rounds'].includes(argv[i - 1])) ?? join(here, '../build/tidex'));
/** The pause the search field waits for before it asks (ui/src/lib/history-search.svelte.ts). */
const SEARCH_PAUSE_MS = 100;

const EXTENSIONS = ['pdf', 'txt', 'jpg', 'png', 'docx'];
const home = makeHome('tidex-bench-history-');
for (let i = 0; i < files; i++) writeFileSync(join(home, 'Desktop', `file-${i}.${EXTENSIONS[i % EXTENSIONS.length]}`), '');

const port = await freePort();
const child = spawn(program, [], { env: programEnvironment(home, { port }), stdio: ['ignore', 'pipe', 'pipe'] });
const output = [];
child.stdout.on('data', (d) => output.push(d.toString()));
child.stderr.on('data', (d) => output.push(d.toString()));

const click = (page, label) =>
  page.evaluate((t) => {
    const button = [...document.querySelectorAll('button')].find(
      (el) => (el.textContent.trim() === t || el.getAttribute('aria-label') === t) && el.getClientRects().length > 0,
    );
    if (!button) throw new Error(`no button ${t}`);
    button.click();
  }, label);

/** The page's JavaScript heap (MB) after a garbage collection, and its DOM nodes. */
async function held(page, cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((done) => setTimeout(done, 200));
  await cdp.send('HeapProfiler.collectGarbage');
  const metrics = await page.metrics();
  const inDocument = await page.evaluate(() => document.getElementsByTagName('*').length);
  return { heap: metrics.JSHeapUsedSize / 1048576, nodes: metrics.Nodes, inDocument };
}

const figure = (values) => `median ${median(values).toFixed(1)} ms, slowest ${Math.max(...values).toFixed(1)} ms`;
const memory = ({ heap, nodes, inDocument }) => `${heap.toFixed(1)} MB heap, ${nodes} DOM nodes (${inDocument} elements in the document)`;

try {
  const { browser, page } = await connectToPage(port, { timeout: 60000 });
  const cdp = await page.createCDPSession();
  await waitFor(() => page.evaluate(() => document.body.innerText.includes('待機中')), { timeout: 30000 });
  await click(page, '拡張子ごとに整理');
  await waitFor(() => page.evaluate(() => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '実行する')), {
    timeout: 300000,
    poll: 200,
  });
  await click(page, '実行する');
  await waitFor(() => page.evaluate(() => document.querySelector('.entries .open') !== null), { timeout: 600000, poll: 200 });
  const entry = await page.evaluate(() => document.querySelector('.entries .open .msg')?.textContent);
  console.log(`record: ${entry}`);

  const before = await held(page, cdp);
  const opened = [];
  const ended = [];
  let open = null;
  for (let round = 0; round < rounds; round++) {
    opened.push(
      await page.evaluate(async () => {
        const start = performance.now();
        document.querySelector('.entries .open').click();
        for (;;) {
          await new Promise((done) => requestAnimationFrame(done));
          if (document.querySelector('[role="dialog"] .row:not(.pending) .name')) return performance.now() - start;
        }
      }),
    );
    ended.push(
      await page.evaluate(async () => {
        const list = document.querySelector('[role="dialog"] .rows');
        const last = String(list.querySelector('.row')?.getAttribute('aria-setsize'));
        const start = performance.now();
        list.scrollTop = list.scrollHeight;
        for (;;) {
          await new Promise((done) => requestAnimationFrame(done));
          const row = list.querySelector(`.row[aria-posinset="${last}"]:not(.pending)`);
          if (row) return performance.now() - start;
        }
      }),
    );
    if (round === rounds - 1) open = await held(page, cdp);
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => document.querySelector('[role="dialog"]') === null));
  }
  const after = await held(page, cdp);

  const searched = [];
  const texts = ['file-99999', 'FILE-4242', 'ｆｉｌｅ-777', '.docx', 'no-such-name'];
  for (let round = 0; round < rounds; round++) {
    const text = texts[round % texts.length];
    searched.push(
      await page.evaluate(async (t) => {
        const field = document.querySelector('input[type="search"]');
        field.value = '';
        field.dispatchEvent(new InputEvent('input', { bubbles: true }));
        await new Promise((done) => requestAnimationFrame(done));
        const start = performance.now();
        field.value = t;
        field.dispatchEvent(new InputEvent('input', { bubbles: true }));
        for (;;) {
          await new Promise((done) => requestAnimationFrame(done));
          const answered = document.querySelector('.entries .matches') || document.querySelector('.list .empty');
          if (answered) return performance.now() - start;
        }
      }, text),
    );
  }

  console.log(`open, to the first rows drawn: ${figure(opened)}`);
  console.log(`end of the list, to its last row drawn: ${figure(ended)}`);
  console.log(`search, to the matching entries drawn: ${figure(searched)} (${figure(searched.map((t) => t - SEARCH_PAUSE_MS))} past the ${SEARCH_PAUSE_MS} ms pause)`);
  console.log(`page before opening: ${memory(before)}`);
  console.log(`page with the dialog open at the list's end: ${memory(open)}`);
  console.log(`page after closing: ${memory(after)}`);
  browser.disconnect();
} catch (error) {
  console.error('the benchmark failed:', error);
  console.error(output.join('').slice(-4000));
  process.exitCode = 1;
} finally {
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
}
