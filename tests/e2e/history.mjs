// End to end, the real program offscreen on a temporary HOME: a Desktop of
// files organised through the page, the program's record of the moves tied
// to the page's history entry (history:recorded before the reply, the entry's
// batch kept with page:record), the record read back with get_history_rows
// (where each file went), find_in_history finding one file by name, and the
// record gone (null) after undo.
//
//   node tests/e2e/history.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { check, clickButton, connectToPage, failed, failureCount, finish, freePort, makeHome, programUnderTest, startProgram, stopProgram, waitFor } from './harness.mjs';

const program = programUnderTest();

const FILES = { 'report.pdf': 'r', 'Memo.TXT': 'm', 'photo.jpg': 'p', 'ｎｏｔｅｓ.txt': 'n' };
const TARGETS = { 'report.pdf': '◇PDF', 'Memo.TXT': '◇TXT', 'photo.jpg': '◇JPG', 'ｎｏｔｅｓ.txt': '◇TXT' };
const home = makeHome('tidex-e2e-history-', FILES);
const desktop = join(home, 'Desktop');

const port = await freePort();
const { child, output } = startProgram(program, home, { port });

const text = (page) => page.evaluate(() => document.body.innerText);

// Watches the page's channel: what it sends (the page's calls) and the
// events it hears, and lets the test make calls of its own on the page's
// channel object, in the form the page's own calls take; the program's
// answers to them are kept from the page.
async function tapChannel(page) {
  await page.evaluate(() => {
    const transport = window.qt.webChannelTransport;
    const send = transport.send.bind(transport);
    const onmessage = transport.onmessage;
    const tap = { sent: [], events: [], replies: new Map(), mine: new Set(), template: null, next: 1e9 };
    window.tap = tap;
    transport.send = (data) => {
      try {
        const message = JSON.parse(data);
        if (message.type === 6 && Array.isArray(message.args) && message.args.length === 3) {
          tap.template ??= message;
          tap.sent.push({ name: message.args[1], args: JSON.parse(message.args[2]) });
        }
      } catch {}
      send(data);
    };
    transport.onmessage = function (event) {
      let message = null;
      try {
        message = JSON.parse(event.data);
      } catch {}
      if (message && message.type === 10 && tap.mine.has(message.id)) return undefined; // our call's return
      if (message && message.type === 1 && Array.isArray(message.args)) {
        const [first, second, third] = message.args;
        if (typeof first === 'number' && tap.mine.has(first) && message.args.length === 3) {
          tap.replies.set(first, { ok: second, json: third });
          return undefined;
        }
        if (typeof first === 'string' && typeof second === 'string') tap.events.push({ name: first, payload: JSON.parse(second) });
      }
      return onmessage.call(this, event);
    };
    tap.call = (name, args) =>
      new Promise((done) => {
        const id = tap.next++;
        tap.mine.add(id);
        send(JSON.stringify({ ...tap.template, args: [id, name, JSON.stringify(args)], id }));
        const poll = () => {
          const reply = tap.replies.get(id);
          if (!reply) return void setTimeout(poll, 20);
          done(reply.ok ? { ok: JSON.parse(reply.json) } : { error: JSON.parse(reply.json) });
        };
        poll();
      });
  });
}

const call = (page, name, args) => page.evaluate((n, a) => window.tap.call(n, a), name, args);

try {
  const { browser, page } = await connectToPage(port);
  await waitFor(async () => (await text(page)).includes('待機中'));
  await tapChannel(page);

  // The page's own first call shows the form a call takes.
  await clickButton(page, '拡張子ごとに整理');
  check(await waitFor(() => page.evaluate(() => document.querySelector('[role="dialog"]') !== null)), 'the preview opens');
  await clickButton(page, '実行する');
  check(await waitFor(async () => (await text(page)).includes('4 個のファイルを整理しました。')), 'the page reports the 4 files moved');
  check(!existsSync(join(desktop, 'report.pdf')) && existsSync(join(desktop, '◇PDF/report.pdf')), 'report.pdf went into ◇PDF');

  const recorded = await page.evaluate(() => window.tap.events.filter((e) => e.name === 'history:recorded').map((e) => e.payload));
  check(recorded.length === 1, `one history:recorded event (${JSON.stringify(recorded)})`);
  const batch = recorded[0]?.batch;
  check(
    recorded[0]?.command === 'organize_files' && recorded[0]?.kind === 'moves' && recorded[0]?.count === 4 && Number.isInteger(batch),
    'it names organize_files, 4 moves and the record',
  );
  // The entry added for the run carries the record, and the page keeps it with the program.
  check(
    await waitFor(() =>
      page.evaluate(
        (b) => window.tap.sent.filter((c) => c.name === 'page:record').at(-1)?.args.history?.[0]?.batch === b,
        batch,
      ),
    ),
    "the page's newest history entry is kept with its record",
  );

  // Where each file went, as the program recorded it.
  const rows = await call(page, 'get_history_rows', { batch, first: 0, count: 1000 });
  check(rows.ok?.kind === 'moves' && rows.ok?.total === 4 && rows.ok?.rows.length === 4, `the record holds 4 moves (${JSON.stringify(rows)})`);
  for (const row of rows.ok?.rows ?? []) {
    check(row.from === desktop && row.to === join(desktop, TARGETS[row.filename] ?? '?'), `${row.filename} went from the Desktop to ${row.to}`);
  }
  const page2 = await call(page, 'get_history_rows', { batch, first: 3, count: 1000 });
  check(page2.ok?.rows.length === 1 && page2.ok?.rows[0].index === 3, 'a page from row 3 holds the last row');

  // Found by name: case and full-width forms folded.
  const found = await call(page, 'find_in_history', { text: 'NOTES' });
  check(JSON.stringify(found.ok) === JSON.stringify([{ batch, count: 1 }]), `find_in_history finds ｎｏｔｅｓ.txt by "NOTES" (${JSON.stringify(found)})`);
  const only = await call(page, 'get_history_rows', { batch, first: 0, count: 10, text: 'ｍｅｍｏ' });
  check(only.ok?.total === 1 && only.ok?.rows[0]?.filename === 'Memo.TXT', `the record's rows found by "ｍｅｍｏ" (${JSON.stringify(only)})`);
  const refused = await call(page, 'get_history_rows', { batch, first: 0, count: 1001 });
  check(typeof refused.error === 'string' && refused.error.includes('expected at most 1000'), 'more than 1000 rows are refused');

  // Undo takes the record away.
  await clickButton(page, '元に戻す');
  check(await waitFor(() => existsSync(join(desktop, 'report.pdf'))), 'undo puts report.pdf back');
  const gone = await call(page, 'get_history_rows', { batch, first: 0, count: 1000 });
  check(gone.ok === null, `after undo the record is gone (${JSON.stringify(gone)})`);
  const none = await call(page, 'find_in_history', { text: 'notes' });
  check(JSON.stringify(none.ok) === '[]', 'and the search finds nothing');
  const show = await call(page, 'files:show', { batch, index: 0 });
  check(
    show.error === `invalid args \`index\` for command \`files:show\`: no row 0 in the history's record ${batch}`,
    `files:show refuses a row no longer kept (${JSON.stringify(show)})`,
  );
  browser.disconnect();
} catch (error) {
  failed(error);
} finally {
  await stopProgram(child);
  if (failureCount() > 0) console.log(output.join('').slice(-4000));
  rmSync(home, { recursive: true, force: true });
}
finish();
