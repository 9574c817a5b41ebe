// The real program's preview of a Desktop whose reply is many times longer
// than one message of the web channel carries: it must reach the dialog
// whole, names that look like the JSON around them included.
//
//   node tests/e2e/long-preview.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, connectToPage, finish, freePort, makeHome, programUnderTest, startProgram, stopProgram } from './harness.mjs';

const program = programUnderTest();

// 12,000 files make a reply of about 700,000 characters: three messages. Every
// name holds the text between two records, a quote, a backslash and a
// character outside the Basic Multilingual Plane (two UTF-16 units, which a
// part must not cut apart).
const COUNT = 12000;
const name = (i) => `a},{"b\\😀-${String(i).padStart(5, '0')}.pdf`;
const home = makeHome('tidex-e2e-long-');
for (let i = 0; i < COUNT; i++) writeFileSync(join(home, 'Desktop', name(i)), '');

const port = await freePort();
const { child } = startProgram(program, home, { port });
try {
  const { browser, page } = await connectToPage(port);
  await page.waitForFunction(() => document.body.innerText.includes('待機中'), { polling: 50, timeout: 20000 });
  await page.evaluate(() => {
    // Counts the messages the page hears until the dialog shows.
    window.heard = 0;
    const transport = window.qt.webChannelTransport;
    const onmessage = transport.onmessage;
    transport.onmessage = function (message) {
      if (String(message.data).length > 1000) window.heard += 1;
      return onmessage.call(this, message);
    };
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '拡張子ごとに整理').click();
  });
  await page.waitForFunction(() => document.querySelector('[role="dialog"]'), { polling: 50, timeout: 30000 });
  const shown = await page.evaluate(() => ({
    heard: window.heard,
    count: document.querySelector('[role="dialog"] .count')?.textContent ?? '',
    names: [...document.querySelectorAll('[role="dialog"] li .from')].map((element) => element.textContent),
    setsize: document.querySelector('[role="dialog"] li.row')?.getAttribute('aria-setsize'),
  }));
  check(shown.heard >= 3, `the reply came in parts (${shown.heard} long messages)`);
  check(shown.count === `${COUNT.toLocaleString('ja-JP')} 件`, `the dialog counts every file (${shown.count})`);
  check(shown.setsize === String(COUNT), `the list has every row (${shown.setsize})`);
  const pattern = /^a\},\{"b\\😀-\d{5}\.pdf$/u;
  check(shown.names.length > 0 && shown.names.every((text) => pattern.test(text)), `the rows show the names as they are (${shown.names[0]})`);
  // The last row, scrolled to, is a name of the Desktop's too.
  const last = await page.evaluate(async () => {
    const list = document.querySelector('[role="dialog"] .rows');
    list.scrollTop = list.scrollHeight;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const rows = [...list.querySelectorAll('li.row')];
    return { index: rows.at(-1)?.getAttribute('aria-posinset'), text: rows.at(-1)?.querySelector('.from')?.textContent };
  });
  check(last.index === String(COUNT) && pattern.test(last.text ?? ''), `the last row is there (${last.index}: ${last.text})`);
  browser.disconnect();
} finally {
  await stopProgram(child);
  rmSync(home, { recursive: true, force: true });
}
finish();
