// End to end, the real program offscreen on a temporary HOME, started three
// times: "ログイン時に起動" turned on writes the autostart entry for this
// program; an entry the user then deletes is not written again at the next
// start, and the switch shows it off; a copy of the program started from
// elsewhere leaves the entry to the program it names and shows the switch
// off.
//
//   node tests/e2e/login.mjs path/to/tidex
//
// Exit 0: passed; 1: failed; 77: skipped (the page has not been built).
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { join } from "node:path";
import {
  check,
  connectToPage,
  failed,
  failureCount,
  finish,
  freePort,
  makeHome,
  programUnderTest,
  sleep,
  startProgram,
  waitFor,
} from "./harness.mjs";

const program = programUnderTest();

const home = makeHome("tidex-e2e-login-", {});
const entry = join(home, ".config/autostart/com.velmora.tidex.desktop");

const runs = []; // every program started, for its output when a check fails

// Runs `executable` until `steps(page)` has run, then ends it with SIGTERM.
async function run(executable, steps) {
  const port = await freePort();
  const started = startProgram(executable, home, { port });
  runs.push(started);
  const { child, exited } = started;
  try {
    const { browser, page } = await connectToPage(port);
    await waitFor(async () =>
      (await page.evaluate(() => document.body.innerText)).includes("待機中"),
    );
    await page.evaluate(() => {
      const button = [...document.querySelectorAll("button")].find(
        (el) =>
          (el.textContent.trim() === "設定" ||
            el.getAttribute("aria-label") === "設定") &&
          el.getClientRects().length > 0,
      );
      if (!button) throw new Error("no button 設定");
      button.click();
    });
    await page.waitForSelector("#startAtLogin", {
      visible: true,
      timeout: 5000,
    });
    await steps(page);
    browser.disconnect();
  } finally {
    child.kill("SIGTERM");
    const exit = await Promise.race([
      exited,
      sleep(15000).then(() => ({ code: "timeout" })),
    ]);
    if (exit.code !== 0) {
      check(
        false,
        `the program ends with status 0 (got ${JSON.stringify(exit)})`,
      );
      if (child.exitCode === null && child.signalCode === null)
        child.kill("SIGKILL");
    }
  }
}
const switchOn = (page) => page.$eval("#startAtLogin", (el) => el.checked);
// Whether the switch reads `on` once the page has heard from the program.
const shows = (page, on) =>
  waitFor(async () => (await switchOn(page)) === on, { timeout: 5000 });
const startsProgram = (path) =>
  existsSync(entry) &&
  readFileSync(entry, "utf8").includes(`\nExec=${path} --hidden\n`);

try {
  await run(program, async (page) => {
    check(await shows(page, false), "the switch is off at first");
    await page.click("#startAtLogin");
    check(
      await waitFor(() => startsProgram(program)),
      "turned on, the entry starts this program with --hidden",
    );
  });

  // The user deletes the entry in the desktop's start-up settings.
  rmSync(entry);
  await run(program, async (page) => {
    check(
      await shows(page, false),
      "an entry the user deleted shows the switch off",
    );
    await sleep(1000);
    check(!existsSync(entry), "and is not written again at the start");
    await page.click("#startAtLogin");
    check(
      await waitFor(() => startsProgram(program)),
      "turned on again, the entry is written",
    );
  });

  // A copy of the program elsewhere.
  mkdirSync(join(home, "copy"));
  const copy = join(home, "copy/tidex");
  copyFileSync(program, copy);
  chmodSync(copy, 0o755);
  await run(copy, async (page) => {
    check(
      await shows(page, false),
      "a copy elsewhere shows the switch off: the entry starts another program",
    );
    await sleep(1000);
    check(
      startsProgram(program),
      "and leaves the entry to the program it names",
    );
  });
  await run(program, async (page) => {
    check(
      await shows(page, true),
      "the program the entry names shows the switch on",
    );
    await page.click("#startAtLogin");
    check(
      await waitFor(() => !existsSync(entry)),
      "turned off, the entry is removed",
    );
  });
} catch (error) {
  failed(error);
} finally {
  if (failureCount() > 0)
    console.log(
      runs
        .flatMap((started) => started.output)
        .join("")
        .slice(-4000),
    );
  rmSync(home, { recursive: true, force: true });
}
finish();
