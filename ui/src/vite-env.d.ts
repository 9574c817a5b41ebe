/// <reference types="svelte" />
/// <reference types="vite/client" />

/** Lucide's icon NAME as a static outline (served by the Vite config). */
declare module 'virtual:icon/*' {
  const outline: import('./lib/icon-outline').IconOutline;
  export default outline;
}
