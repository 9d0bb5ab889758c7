// What the browser tests share: a file server on 127.0.0.1 that also takes
// the page's reports, Debian's chromium headless on a page, the native
// player's headless run.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const nativeDir = path.resolve(process.env.TK_BUILD_DIR || path.join(root, 'build'));
export const webDir = path.resolve(process.env.TK_WEB_DIR || path.join(root, 'build-web', 'bin'));
export const showcaseDir = path.join(nativeDir, 'examples', 'showcase');

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const kBrowserSeconds = 240;  // at most, for one page

export function tempDir(name) { return fs.mkdtempSync(path.join(os.tmpdir(), `tk-web-${name}-`)); }

// Serves /player/ from the web build and /demo/NAME/ from the folders given;
// a POST to /report/WHAT is kept in reports (bodies as Buffers) and
// resolves the waiter once WHAT is "done" or "failed".
export async function startServer(demos) {
  const reports = new Map();
  let finished;
  const ended = new Promise((resolve) => { finished = resolve; });
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'POST' && url.pathname.startsWith('/report/')) {
      const what = url.pathname.slice('/report/'.length);
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        reports.set(what, Buffer.concat(chunks));
        response.end('ok');
        if (what === 'done' || what === 'failed') finished(what);
      });
      return;
    }
    let file = null;
    const parts = decodeURIComponent(url.pathname).split('/').filter((p) => p);
    if (parts.includes('..')) parts.length = 0;
    if (parts[0] === 'player') file = path.join(webDir, ...parts.slice(1));
    if (parts[0] === 'demo' && demos[parts[1]]) file = path.join(demos[parts[1]], ...parts.slice(2));
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.statusCode = 404;
      response.end('not found');
      return;
    }
    response.setHeader('Content-Type', kTypes[path.extname(file)] || 'application/octet-stream');
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return { base, reports, ended, close: () => new Promise((resolve) => server.close(resolve)) };
}

export function chromiumArgs(extra) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                `--user-data-dir=${tempDir('profile')}`];
  // Chromium refuses to start as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args.concat(extra);
}

export const chromium = process.env.TK_CHROMIUM || 'chromium';

// Opens url in headless chromium until the page reports done or failed.
export async function runPage(server, url) {
  const browser = spawn(chromium, chromiumArgs([url]), { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  browser.stderr.on('data', (chunk) => { log += chunk; });
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve('timeout'), kBrowserSeconds * 1000); });
  const exited = new Promise((resolve) => browser.on('exit', () => resolve('exited')));
  const outcome = await Promise.race([server.ended, timeout, exited]);
  clearTimeout(timer);
  browser.kill();
  await exited;
  return { outcome, log };
}

// chromium --screenshot or --dump-dom of url after virtual time has run:
// what it printed. Not a blocking spawn: the page's server runs in this process.
export function browserOutput(flags, url) {
  return new Promise((resolve) => {
    const browser = spawn(chromium, chromiumArgs(flags.concat([url])), { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    browser.stdout.on('data', (chunk) => { out += chunk; });
    const timer = setTimeout(() => browser.kill(), kBrowserSeconds * 1000);
    browser.on('exit', () => {
      clearTimeout(timer);
      resolve(out);
    });
  });
}

// The native player's headless run in the demo's folder: raw frames in dir,
// the sound in dir/sound.wav.
export function runNative(folder, fps, frames, dir) {
  const args = ['--headless', '--fps', String(fps), '--frames', String(frames), '--dump-raw', dir,
                '--audio-out', path.join(dir, 'sound.wav'), 'vo.pld'];
  return spawnSync(path.join(nativeDir, 'bin', 'demoplayer'), args, { cwd: folder, encoding: 'utf8' });
}

// The samples of a 16-bit PCM WAV file's data chunk.
export function wavData(file) {
  const bytes = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file} has no data chunk`);
}

// Chromium on url under the DevTools protocol (Node's WebSocket, behind
// --experimental-websocket in Node 20): send(method, params) answers with
// the result; close() ends the browser.
export async function openDevTools(url) {
  const browser = spawn(chromium, chromiumArgs(['--remote-debugging-port=0', '--window-size=800,700', 'about:blank']),
                        { stdio: ['ignore', 'ignore', 'pipe'] });
  const endpoint = await new Promise((resolve, reject) => {
    let log = '';
    const timer = setTimeout(() => reject(new Error(`no DevTools endpoint:\n${log}`)), 30000);
    browser.stderr.on('data', (chunk) => {
      log += chunk;
      const match = log.match(/DevTools listening on (ws:\/\/\S+)/);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
  });
  // The page's own target, found through the browser's endpoint.
  const http = endpoint.replace(/^ws:\/\/([^/]+)\/.*$/, 'http://$1');
  const targets = await (await fetch(`${http}/json/list`)).json();
  const page = targets.find((t) => t.type === 'page');
  const socket = new WebSocket(page.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  let next = 1;
  const pending = new Map();
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.id && pending.has(message.id)) {
      pending.get(message.id)(message);
      pending.delete(message.id);
    }
  };
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
    socket.send(JSON.stringify({ id, method, params }));
  });
  // A JavaScript expression's value in the page.
  const evaluate = async (expression) => {
    const r = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    return r.result.value;
  };
  await send('Page.navigate', { url });
  const close = async () => {
    socket.close();
    browser.kill();
    await new Promise((resolve) => browser.on('exit', resolve));
  };
  return { send, evaluate, close };
}

// Polls the page until expression is true, at most seconds.
export async function waitFor(page, expression, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if (await page.evaluate(`!!(${expression})`)) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}
