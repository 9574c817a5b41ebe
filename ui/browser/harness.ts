// Starts Debian's chromium through playwright-core on the built page, served
// on 127.0.0.1, with the fake backend in place of the program.
import { chromium, type Browser, type Page } from 'playwright-core';
import { accessSync, constants, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { builtPageDir, uiRoot } from './build-page';
import { installFakeBackend, type FakeAnswer, type FakeBackendOptions, type FakeRecord } from './fake-backend';
import { startStaticServer, type StaticServer } from './static-server';

export const VIEWPORT = { width: 1024, height: 580 };
export const screenshotDir = path.join(uiRoot, 'test-results', 'screenshots');

const CHROMIUM_FLAGS = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** The chromium found on PATH, else Debian's. */
export function findChromium(): string {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    if (!dir) continue;
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return '/usr/bin/chromium';
}

export interface Session {
  browser: Browser;
  server: StaticServer;
  close(): Promise<void>;
}

export async function startSession(): Promise<Session> {
  // The browser gets a home of its own: nothing it writes reaches the real one.
  const home = mkdtempSync(path.join(tmpdir(), 'tidex-browser-'));
  const server = await startStaticServer(builtPageDir);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: CHROMIUM_FLAGS,
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      XDG_DATA_HOME: path.join(home, '.local', 'share'),
    },
  });
  mkdirSync(screenshotDir, { recursive: true });
  return {
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

export interface PageOptions {
  colorScheme?: 'light' | 'dark';
  answers?: Record<string, FakeAnswer[]>;
  /** Settings in storage before the page loads, as key and JSON text. */
  storage?: Record<string, string>;
  /** The time the page's clock shows, for pictures that hold history times; timers still run. */
  fixedTime?: Date;
  /** Whether the program's history holds a batch to undo (by default it does, so 元に戻す may be clicked). */
  undoable?: boolean;
  /** The records of the program's history by batch (fake-backend.ts). */
  records?: Record<string, FakeRecord>;
  /** What the status line first reads once the page is live (a page brought back shows what it showed). */
  initialStatus?: string | null;
}

export interface OpenedPage {
  page: Page;
  /** Content-policy violations the page reported. */
  violations: string[];
  consoleErrors: string[];
}

export async function openPage(session: Session, options: PageOptions = {}): Promise<OpenedPage> {
  const context = await session.browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const violations: string[] = [];
  const consoleErrors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  await page.exposeFunction('reportViolation', (text: string) => violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      const report = (window as unknown as { reportViolation: (text: string) => void }).reportViolation;
      void report(`${event.violatedDirective}: ${event.blockedURI} ${event.sample}`);
    });
  });
  const backendOptions: FakeBackendOptions = {
    colorScheme: options.colorScheme ?? 'light',
    answers: options.answers ?? {},
    undoable: options.undoable ?? true,
    records: options.records ?? {},
  };
  await page.addInitScript(installFakeBackend, backendOptions);
  if (options.storage) {
    // Seeded once per context, so a reload keeps what the page stored since.
    await page.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  await page.goto(session.server.url);
  const initialStatus = options.initialStatus === undefined ? '待機中' : options.initialStatus;
  if (initialStatus !== null) await page.getByRole('status').filter({ hasText: initialStatus }).waitFor();
  // The page asks for the colour scheme in the same turn in which it subscribes
  // to the tray's events, so once the question is in, the subscriptions are too.
  await page.waitForFunction(() => window.fakeTidex.calls.some((call) => call.name === 'appearance:color_scheme'));
  return { page, violations, consoleErrors };
}

/** Waits until no animation or transition runs (a cancelled one counts as ended). */
export async function settled(page: Page): Promise<void> {
  await page.evaluate(async () => {
    for (let running = document.getAnimations(); running.length > 0; running = document.getAnimations()) {
      await Promise.all(running.map((animation) => animation.finished.catch(() => undefined)));
    }
  });
}

export async function screenshot(page: Page, name: string): Promise<void> {
  await settled(page);
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`) });
}
