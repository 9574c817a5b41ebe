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
import { spawn } from "node:child_process";
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  rmSync,
} from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  connectToPage,
  freePort,
  makeHome,
  programEnvironment,
  sleep,
  waitFor,
} from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const program = resolve(process.argv[2] ?? join(here, "../../build/tidex"));
if (!existsSync(join(here, "../../ui/dist/index.html"))) {
  console.log(
    "SKIP: ui/dist/index.html is missing (the page has not been built)",
  );
  process.exit(77);
}

const home = makeHome("tidex-e2e-login-", {});
const entry = join(home, ".config/autostart/com.velmora.tidex.desktop");

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures += 1;
}
const output = [];

// Runs `executable` until `steps(page)` has run, then ends it with SIGTERM.
async function run(executable, steps) {
  const port = await freePort();
  const child = spawn(executable, [], {
    env: programEnvironment(home, { port }),
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdout.on("data", (d) => output.push(d.toString()));
  child.stderr.on("data", (d) => output.push(d.toString()));
  const exited = new Promise((done) =>
    child.on("exit", (code, signal) => done({ code, signal })),
  );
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
  failures += 1;
  console.log(`FAIL ${error.stack ?? error}`);
} finally {
  if (failures > 0) console.log(output.join("").slice(-4000));
  rmSync(home, { recursive: true, force: true });
}
console.log(failures === 0 ? "PASS" : `${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
