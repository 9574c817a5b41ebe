// Builds the page from the current sources into a folder of the tests' own,
// once before the browser suites run. The build runs in a process of its own,
// away from the test runner's environment (NODE_ENV=test, VITEST), which would
// otherwise change how the page's dependencies are resolved.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const uiRoot = fileURLToPath(new URL('..', import.meta.url));
export const builtPageDir = path.join(uiRoot, 'test-results', 'page');

export default function buildPage(): void {
  const env = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => name !== 'NODE_ENV' && !name.startsWith('VITEST')),
  );
  execFileSync(
    process.execPath,
    [
      path.join(uiRoot, 'node_modules', 'vite', 'bin', 'vite.js'),
      'build',
      '--logLevel',
      'warn',
      '--outDir',
      builtPageDir,
      '--emptyOutDir',
    ],
    { cwd: uiRoot, env, stdio: 'inherit' },
  );
}
