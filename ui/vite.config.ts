import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { paletteStyleSheet } from './src/lib/themes.ts';

/** Serves `virtual:palettes.css`: the palette classes, written from the table in src/lib/themes.ts. */
function paletteClasses(): Plugin {
  const id = 'virtual:palettes.css';
  // Vite treats a module as CSS by its name's ending.
  const resolved = '\0palettes.css';
  return {
    name: 'tidex-palette-classes',
    resolveId: (source) => (source === id ? resolved : null),
    load: (source) => (source === resolved ? paletteStyleSheet() : null),
  };
}

// The page is embedded into the executable and served from its own origin
// (tidex://localhost/), whose web engine is Chromium 102.
export default defineConfig({
  plugins: [svelte(), svelteTesting(), paletteClasses()],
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
