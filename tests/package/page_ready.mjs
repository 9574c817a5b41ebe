// Starts a program offscreen on a temporary HOME, waits until its page shows
// the status line "待機中", ends it with SIGTERM and expects status 0.
//
//   node tests/package/page_ready.mjs /usr/bin/tidex
//
// Exit 0: the page came up and the program ended cleanly; 1 otherwise.
import { spawn } from 'node:child_process';
import { rmSync } from 'node:fs';
import { connectToPage, freePort, makeHome, programEnvironment, sleep } from '../e2e/harness.mjs';

const program = process.argv[2];
const home = makeHome('tidex-installed-', { 'a.pdf': 'a' });
const port = await freePort();
const output = [];
const child = spawn(program, [], { env: programEnvironment(home, { port }), stdio: ['ignore', 'pipe', 'pipe'] });
child.stdout.on('data', (d) => output.push(d.toString()));
child.stderr.on('data', (d) => output.push(d.toString()));
const exited = new Promise((done) => child.on('exit', (code, signal) => done({ code, signal })));

let status = 1;
try {
  const { browser, page } = await connectToPage(port);
  await page.waitForFunction(() => document.body.innerText.includes('待機中'), { polling: 50, timeout: 20000 });
  browser.disconnect();
  child.kill('SIGTERM');
  const exit = await Promise.race([exited, sleep(15000).then(() => ({ code: 'timeout' }))]);
  if (exit.code === 0) {
    console.log(`${program}: the page shows 待機中; SIGTERM ends it with status 0`);
    status = 0;
  } else {
    console.log(`${program}: ended with ${JSON.stringify(exit)}`);
  }
} catch (error) {
  console.log(`${program}: ${error.message}`);
} finally {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  if (status !== 0) console.log(output.join(''));
  rmSync(home, { recursive: true, force: true });
}
process.exit(status);
