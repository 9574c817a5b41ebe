import { defineConfig } from 'vitest/config';

// Journeys through the built page in Debian's chromium. The page is built once
// by the global set-up into a folder of its own, so these tests always see the
// current sources and never touch dist/.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['browser/**/*.test.ts'],
    globalSetup: ['browser/build-page.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: true,
  },
});
