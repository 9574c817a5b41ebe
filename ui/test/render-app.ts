// Renders the whole page in jsdom with a fake backend, for component tests.
import { render } from '@testing-library/svelte';
import App from '../src/App.svelte';
import { fakeInvoke } from './fake-invoke';
import { createFlows } from '../src/lib/flows';
import { PageState } from '../src/lib/page-state.svelte';
import { createSettings } from '../src/lib/settings';

/** `undoable`: whether the program has said that its history holds a batch to undo (so 元に戻す may be clicked). */
export function renderApp(answers: Record<string, unknown> = {}, { undoable = true } = {}) {
  const backend = fakeInvoke(answers);
  const subscriptions: string[] = [];
  const cancelled: string[] = [];
  const handlers = new Map<string, (payload: unknown) => void>();
  const listen = async (name: string, handler: (payload: unknown) => void) => {
    subscriptions.push(name);
    handlers.set(name, handler);
    return () => {
      cancelled.push(name);
      handlers.delete(name);
    };
  };
  const settings = createSettings();
  const page = new PageState();
  page.undoable = undoable;
  const flows = createFlows({ invoke: backend.invoke, page, settings });
  const result = render(App, { props: { settings, page, flows, backend: { invoke: backend.invoke, listen } } });
  return {
    ...result,
    backend,
    settings,
    page,
    subscriptions,
    cancelled,
    emit: (name: string, payload: unknown = null) => handlers.get(name)?.(payload),
  };
}
