// The program while it moves many files: build/tidex offscreen on a Desktop
// of N files (150,000 unless given), driven over DevTools. Prints
//   - the slowest and the median answer of the page to a DevTools
//     evaluation sent every 20 ms throughout an organise, and whether the
//     status line showed a progress figure;
//   - an undo stopped with 中止 part-way: how many went back, whether every
//     file is there exactly once, and whether a second undo finishes it;
//   - SIGTERM during an organise: the exit status, and every file once.
// Usage: node scripts/bench-background.mjs build/tidex [FILES]
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  connectToPage,
  freePort,
  makeHome,
  median,
  programEnvironment,
  sleep,
} from '../tests/e2e/harness.mjs';

const program = process.argv[2] ?? 'build/tidex';
const files = Number(process.argv[3] ?? 150000);

// Every regular file below `folder`, by content: each must be there once.
function census(folder) {
  const seen = new Map();
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.isFile()) seen.set(entry.name, (seen.get(entry.name) ?? 0) + 1);
    }
  };
  walk(folder);
  let once = 0;
  for (const count of seen.values()) if (count === 1) once++;
  return { names: seen.size, once, loose: readdirSync(folder).filter((n) => n.startsWith('f')).length };
}

async function start(home) {
  const port = await freePort();
  const child = spawn(program, [], { env: programEnvironment(home, { port }), stdio: ['ignore', 'pipe', 'pipe'] });
  child.stdout.resume();
  child.stderr.resume();
  const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));
  const { browser, page } = await connectToPage(port);
  await page.waitForFunction(() => document.body.innerText.includes('待機中'), { timeout: 30000 });
  return { child, exited, browser, page };
}

async function click(page, text) {
  await page.waitForFunction(
    (t) => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === t && !b.disabled),
    { polling: 20, timeout: 120000 },
    text,
  );
  await page.evaluate((t) => {
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === t && !b.disabled).click();
  }, text);
}

const status = (page) => page.evaluate(() => document.querySelector('[role=status]')?.textContent ?? '');

async function main() {
  const home = makeHome('tidex-background-');
  const desktop = join(home, 'Desktop');
  try {
    rmSync(desktop, { recursive: true, force: true });
    mkdirSync(desktop);
    for (let i = 0; i < files; i++) writeFileSync(join(desktop, `f${i}.${['txt', 'pdf', 'png', 'md'][i % 4]}`), `${i}`);

    // --- Organise, with the page asked something every 20 ms.
    let run = await start(home);
    await click(run.page, '拡張子ごとに整理');
    await click(run.page, '実行する');
    const answers = [];
    const statuses = new Set();
    for (;;) {
      const sent = performance.now();
      const text = await status(run.page);
      answers.push(performance.now() - sent);
      statuses.add(text);
      if (text.includes('個のファイルを整理しました')) break;
      await sleep(20);
    }
    const figures = [...statuses].filter((s) => /整理中\.\.\. \d+ \/ \d+/.test(s));
    console.log(`organise ${files} files: ${answers.length} answers, slowest ${Math.max(...answers).toFixed(0)} ms, ` +
      `median ${median(answers).toFixed(1)} ms; progress shown ${figures.length} times, e.g. "${figures[Math.floor(figures.length / 2)] ?? '-'}"`);

    // --- Undo, stopped with 中止 once a part has gone back.
    await click(run.page, '元に戻す');
    await run.page.waitForFunction(
      () => /元に戻しています\.\.\. \d+ \/ \d+/.test(document.querySelector('[role=status]')?.textContent ?? ''),
      { polling: 10, timeout: 60000 },
    );
    await click(run.page, '中止');
    await run.page.waitForFunction(() => document.querySelector('[role=status]')?.textContent.startsWith('中止しました'), {
      polling: 20,
      timeout: 60000,
    });
    const stoppedText = await status(run.page);
    let count = census(desktop);
    console.log(`undo stopped: "${stoppedText}"; ${count.loose} back on the Desktop, ${count.once} of ${files} files once (${count.names} names)`);
    await click(run.page, '元に戻す');
    await run.page.waitForFunction(() => document.querySelector('[role=status]')?.textContent.includes('件の変更を元に戻しました'), {
      polling: 20,
      timeout: 120000,
    });
    count = census(desktop);
    console.log(`undo again: "${await status(run.page)}"; ${count.loose} of ${files} on the Desktop, ${count.once} once`);

    // --- SIGTERM during an organise.
    await click(run.page, '拡張子ごとに整理');
    await click(run.page, '実行する');
    await run.page.waitForFunction(
      () => /整理中\.\.\. \d+ \/ \d+/.test(document.querySelector('[role=status]')?.textContent ?? ''),
      { polling: 10, timeout: 60000 },
    );
    const sent = performance.now();
    run.browser.disconnect();
    run.child.kill('SIGTERM');
    const ended = await run.exited;
    count = census(desktop);
    console.log(`SIGTERM during organise: exit ${JSON.stringify(ended)} after ${(performance.now() - sent).toFixed(0)} ms; ` +
      `${count.loose} left on the Desktop, ${count.once} of ${files} files once`);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
