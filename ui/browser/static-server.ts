// A tiny static server for the built page on 127.0.0.1 and a random port. It
// answers like the program's own scheme: unknown paths get index.html. Every
// answer carries a strict content policy that allows, as the program's does,
// only the inline scripts and styles of the page's own HTML by their hashes,
// so any other inline script or style would show up as a violation.
import { createHash } from 'node:crypto';
import http from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import type { AddressInfo } from 'node:net';

const MIME_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json',
};

export const CONTENT_POLICY =
  "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; connect-src 'self'";

/** The hash source of an inline element's text. */
export function hashSource(text: string): string {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

/** CONTENT_POLICY with the inline scripts (no src) and styles of `html` allowed by their hashes. */
export function policyFor(html: string): string {
  const texts = (pattern: RegExp) => [...html.matchAll(pattern)].map((match) => hashSource(match[1]));
  const scripts = texts(/<script(?![^>]*\ssrc[\s=>])[^>]*>([\s\S]*?)<\/script/gi);
  const styles = texts(/<style[^>]*>([\s\S]*?)<\/style/gi);
  return CONTENT_POLICY.replace("script-src 'self'", ["script-src 'self'", ...scripts].join(' ')).replace(
    "style-src 'self'",
    ["style-src 'self'", ...styles].join(' '),
  );
}

export interface StaticServer {
  url: string;
  /** Paths asked for, in order. */
  requests: string[];
  close(): Promise<void>;
}

/** The file a path names inside root, or index.html for anything else. */
async function resolveFile(root: string, urlPath: string): Promise<string> {
  const candidate = path.join(root, path.normalize(urlPath));
  if (candidate.startsWith(root + path.sep)) {
    const info = await stat(candidate).catch(() => null);
    if (info?.isFile()) return candidate;
  }
  return path.join(root, 'index.html');
}

export async function startStaticServer(root: string): Promise<StaticServer> {
  const requests: string[] = [];
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url ?? '/', 'http://127.0.0.1').pathname);
    requests.push(urlPath);
    resolveFile(root, urlPath)
      .then(async (file) => {
        const body = await readFile(file);
        const type = MIME_TYPES[path.extname(file)] ?? 'application/octet-stream';
        const policy = type.startsWith('text/html') ? policyFor(body.toString('utf8')) : CONTENT_POLICY;
        response.writeHead(200, { 'Content-Type': type, 'Content-Security-Policy': policy });
        response.end(body);
      })
      .catch(() => {
        response.writeHead(500);
        response.end();
      });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((error) => (error ? reject(error) : resolve()));
      }),
  };
}
