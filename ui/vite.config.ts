import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

// The page is embedded into the executable and served from its own origin
// (tidex://localhost/), whose web engine is Chromium 102.
export default defineConfig({
  plugins: [svelte(), svelteTesting()],
  base: '/',
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    // Chromium 102 supports module preloading natively; the polyfill is not needed.
    modulePreload: { polyfill: false },
    // Every asset becomes a file of its own: nothing is inlined as a data URL.
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['test/setup.ts'],
  },
});
