import { defineConfig } from 'vitest/config';
import { createServer, type Plugin } from 'vite';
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

/**
 * Puts the first paint into index.html (src/lib/first-paint.ts says how it
 * works): the main view's markup rendered at build time by src/prerender.ts,
 * the icons the stored colour mode may need instead, and an inline script
 * that gives the markup the stored look and hands it over to the live view.
 * The page's style sheet goes inline as well, so that the markup can be drawn
 * with no request but the page's own. The program allows each inline element
 * by its hash in the page's content policy (tools/embed_assets.cpp).
 */
function prerenderedFirstPaint(): Plugin {
  let rendered: Promise<{ markup: string; icons: string; script: (pageScript: string) => string }> | null = null;
  const render = async () => {
    const server = await createServer({
      configFile: false,
      root: fileURLToPath(new URL('.', import.meta.url)),
      logLevel: 'error',
      appType: 'custom',
      server: { middlewareMode: true, hmr: false, ws: false },
      plugins: [svelte(), paletteClasses(), iconOutlines()],
    });
    try {
      const module = await server.ssrLoadModule('/src/prerender.ts');
      const { markup, icons, keys } = module.prerender();
      // Each function goes into the script as its own text.
      const script = (pageScript: string) =>
        `(${module.whenParsed})('first-paint-icons', (icons) => {\n` +
        `  const root = document.getElementById('app');\n` +
        `  if ((${module.firstLoad})()) {\n` +
        `    (${module.applyStoredLook})(${JSON.stringify(keys)}, root, icons, ${module.isDarkScheme}, ${module.initialSystemPrefersDark}, ${module.customHoverColor}, ${module.customForeground});\n` +
        `    (${module.handOverWhenMounted})(root, icons);\n` +
        `  } else {\n` +
        `    root.replaceChildren();\n` +
        `    icons.remove();\n` +
        `  }\n` +
        `  (${module.startAfterPaint})(${JSON.stringify(pageScript)});\n` +
        `});\n`;
      return { markup, icons, script };
    } finally {
      await server.close();
    }
  };
  // An element's text must not end the element early.
  const inline = (tag: 'script' | 'style', text: string): string => {
    if (new RegExp(`</${tag}`, 'i').test(text)) throw new Error(`the inline ${tag} holds </${tag}`);
    return `<${tag}>${text}</${tag}>`;
  };
  return {
    name: 'tidex-prerendered-first-paint',
    apply: 'build',
    buildStart() {
      rendered = render();
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html, context) {
        const { markup, icons, script } = await rendered!;
        const bundle = context.bundle ?? {};
        const entries = Object.values(bundle).filter((file) => file.type === 'chunk' && file.isEntry);
        if (entries.length !== 1) throw new Error(`the page has ${entries.length} entry scripts, not one`);
        const pageScript = `/${entries[0].fileName}`;
        const empty = '<div id="app"></div>';
        if (!html.includes(empty)) throw new Error('index.html has no empty <div id="app">');
        // The page's script tag becomes a preload: fetched at once, run
        // after the first paint.
        const tag = `<script type="module" crossorigin src="${pageScript}"></script>`;
        if (!html.includes(tag)) throw new Error(`index.html has no ${tag}`);
        // The first paint's script comes before the style: the parser waits
        // for nothing else.
        const charset = '<meta charset="UTF-8" />';
        if (!html.includes(charset)) throw new Error('index.html has no <meta charset="UTF-8" />');
        // The style sheet's link becomes the sheet itself; the file is not
        // written.
        const sheets = [...html.matchAll(/<link rel="stylesheet" crossorigin href="\/([^"]+)">/g)];
        if (sheets.length !== 1) throw new Error(`index.html links ${sheets.length} style sheets, not one`);
        const [link, sheetName] = sheets[0];
        const sheet = bundle[sheetName];
        if (!sheet || sheet.type !== 'asset') throw new Error(`no style sheet ${sheetName} in the bundle`);
        const css = typeof sheet.source === 'string' ? sheet.source : new TextDecoder().decode(sheet.source);
        delete bundle[sheetName];
        return html
          .replace(tag, `<link rel="preload" as="script" crossorigin href="${pageScript}">`)
          .replace(link, () => inline('style', css))
          .replace(charset, () => `${charset}\n    ${inline('script', script(pageScript))}`)
          .replace(empty, () => `<div id="app">${markup}</div><template id="first-paint-icons">${icons}</template>`);
      },
    },
  };
}

// The page is embedded into the executable and served from its own origin
// (tidex://localhost/), whose web engine is Chromium 102.
export default defineConfig({
  plugins: [svelte(), svelteTesting(), paletteClasses(), iconOutlines(), prerenderedFirstPaint()],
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
    // The first case of a file also pays for transforming the components it
    // imports; on a machine busy with other builds that alone passes the
    // default 5 s. A case that hangs still fails, later.
    testTimeout: 30_000,
  },
});
