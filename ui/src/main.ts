import { mount } from 'svelte';
import App from './App.svelte';
import { createFlows } from './lib/flows';
import { invoke, listen } from './lib/ipc';
import { recordPage, restorePage } from './lib/page-journal.svelte';
import { PageState } from './lib/page-state.svelte';
import { createSettings } from './lib/settings';
import { applyColorMode } from './lib/color-mode';
import { darkSchemeQuery, initialSystemPrefersDark } from './lib/system-scheme';
import './styles/base.css';
import 'virtual:palettes.css';

// Marks on the page's timeline for scripts/bench-startup.sh: the bundle has
// been evaluated, and (below) the view is mounted.
performance.mark('tidex:script-evaluated');

const settings = createSettings();
const page = new PageState();
const flows = createFlows({ invoke, page, settings });

// The scheme is set before the first display, so the page does not flash.
applyColorMode(settings.colorMode.value, initialSystemPrefersDark(darkSchemeQuery()));

const target = document.getElementById('app');
if (!target) throw new Error('The page has no #app element');

// What the page showed before it was loaded again is back before the first
// display; from then on the program learns of every change.
void restorePage(page, invoke).then(() => {
  recordPage(page, invoke);
  mount(App, { target, props: { settings, page, flows, backend: { invoke, listen } } });
  performance.mark('tidex:mounted');
});
