// Takes the screenshots that the AppStream metainfo shows, from the real
// program's main window under its own Xvfb, on a temporary HOME with a small
// Desktop:
//   preview.png       the organise preview over the window
//   main-window.png   the window once the files are organised
//
//   node packaging/take-screenshot.mjs [path/to/tidex] [--out FOLDER]
//
// Needs a built program (make) and the e2e test's npm packages (tests/e2e,
// npm ci). Writes into packaging/screenshots unless --out is given.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectToPage, freePort, makeHome, programEnvironment, sleep, startXvfb } from '../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const outIndex = argv.indexOf('--out');
const out = resolve(outIndex >= 0 ? argv[outIndex + 1] : join(here, 'screenshots'));
const program = resolve(argv.find((a, i) => !a.startsWith('--') && argv[i - 1] !== '--out') ?? join(here, '../build/tidex'));

// What a Desktop in need of tidying might hold.
const files = {
  '見積書_2026.pdf': 'pdf',
  '議事録.docx': 'docx',
  'スクリーンショット 2026-12-01.png': 'png',
  'IMG_0412.JPG': 'jpeg',
  'report-final.pdf': 'pdf',
  'budget.xlsx': 'xlsx',
  'メモ.txt': 'text',
  'setup.zip': 'zip',
};

async function clickButton(page, text) {
  const button = await page.evaluateHandle(
    (t) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === t),
    text,
  );
  await button.asElement().click();
}

if (!existsSync(program)) {
  console.error(`no program at ${program}: run make first`);
  process.exit(2);
}

const home = makeHome('tidex-shot-', files);
let display = null;
let child = null;
try {
  display = await startXvfb();
  const port = await freePort();
  child = spawn(program, [], { env: programEnvironment(home, { port, display: display.n }), stdio: 'ignore' });
  const { browser, page } = await connectToPage(port);
  await page.waitForFunction(() => document.body.innerText.includes('待機中'), { timeout: 20000 });
  mkdirSync(out, { recursive: true });
  await clickButton(page, '拡張子ごとに整理');
  await page.waitForFunction(() => document.body.innerText.includes('実行する'), { timeout: 10000 });
  await sleep(500); // the dialog's opening transition
  await page.screenshot({ path: join(out, 'preview.png') });
  await clickButton(page, '実行する');
  const done = `${Object.keys(files).length} 個のファイルを整理しました。`;
  await page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: 10000 }, done);
  await sleep(500); // the dialog's closing transition
  await page.screenshot({ path: join(out, 'main-window.png') });
  const size = await page.evaluate(() => `${window.innerWidth} x ${window.innerHeight}`);
  console.log(`${out}: main-window.png, preview.png (${size})`);
  browser.disconnect();
} finally {
  if (child) {
    child.kill('SIGTERM');
    await Promise.race([new Promise((done) => child.on('exit', done)), sleep(10000)]);
  }
  display?.xvfb.kill();
  rmSync(home, { recursive: true, force: true });
}
