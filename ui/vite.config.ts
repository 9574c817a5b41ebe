import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { iconOutline } from './src/lib/icon-outline.ts';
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

/**
 * Serves `virtual:icon/NAME`: lucide's icon NAME as a static outline, read
 * from its module in @lucide/svelte (see src/lib/icon-outline.ts).
 */
function iconOutlines(): Plugin {
  const prefix = 'virtual:icon/';
  return {
    name: 'tidex-icon-outlines',
    resolveId: (source) => (source.startsWith(prefix) ? `\0${source}` : null),
    load(id) {
      if (!id.startsWith(`\0${prefix}`)) return null;
      const name = id.slice(prefix.length + 1);
      if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(name)) throw new Error(`No such icon: ${name}`);
      const file = fileURLToPath(new URL(`./node_modules/@lucide/svelte/dist/icons/${name}.svelte`, import.meta.url));
      this.addWatchFile(file);
      return `export default ${JSON.stringify(iconOutline(readFileSync(file, 'utf8')))};`;
    },
  };
}

// The page is embedded into the executable and served from its own origin
// (tidex://localhost/), whose web engine is Chromium 102.
export default defineConfig({
  plugins: [svelte(), svelteTesting(), paletteClasses(), iconOutlines()],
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
