// Reference web server for development and tests: serves the demo page and
// the page library over HTTPS, mints session-opening tokens (the
// identified-server key stays here, never in page code), serves downloads,
// receives uploads, and implements the web copy and web post endpoints that
// the agent itself calls. Node.js only, no framework.
//
//   node server/server.js --cert server.pem --key server-key.pem [--port 8443]
//        [--host 127.0.0.1] [--data DIR] [--pid srv-demo] [--agent-tls-port 8444]
import { createHash, randomUUID, timingSafeEqual } from 'node:crypto';
import { createReadStream, mkdirSync, readFileSync, statSync, writeFileSync, renameSync, existsSync } from 'node:fs';
import { createServer } from 'node:https';
import { basename, dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { buildOpening, makeClientKey } from '../quorix.js';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// The built-in keys of the agent; an administrator who replaces them in the
// agent's settings passes the same ones here.
export const DefaultKeys = Object.freeze({
  identifiedKey:
    'wE1ag7r6fbktmbriGunrKU1FtlwQXEMFyOdfezEIky611nXykXahESKMnrYJM3BdzrWoHJ9TPk1a4KY3heXYKMUpW6iMyiaS5rXCz8BezUHKwg0CU9B2iYYAsxncCOhZLAhGmFwTNvpJwh5RYcwl92zLnd82TlAxTa7KjVzBAdq8PzCng4TyhyTrND41KtRhYhIUtyAligFENqq1gwSatxF7A378fJGCT8cB8xWRrhWz52gw6EzwvDZW9VAa2kL6',
  anonymousKey:
    'KDSQn8tFvNgIliP8P43csnbYwEKvWQubmMGCAuJZ8OILS11PaOJMZS1iMUPzRMZcu92eqdlRGRYlHTCjIVqYeh78rrJhcd0OhDcgB5tF93gsyHeRb5cT5vZ3dFad3vXGaQCUssy9CgCBT1hiS09xGaWeQ72OAhwX5jWSzvYGLwqdTV4CTY4FmeFafsS9iY7DW7ATtxbBFZgoHd8eGn7LsEF3TqDO78mJFIJAXTzi7GR3ZQ5V0Ngyf3nPciFLkVkd',
});

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.ts': 'text/plain; charset=utf-8',
  '.md': 'text/markdown; charset=utf-8',
  '.pdf': 'application/pdf',
  '.png': 'image/png',
};

// Files the page may fetch: the demo, the library and its types.
const kPublic = new Map([
  ['/', 'demo/index.html'],
  ['/demo.js', 'demo/demo.js'],
  ['/demo.css', 'demo/demo.css'],
  ['/quorix.js', 'quorix.js'],
  ['/quorix.d.ts', 'quorix.d.ts'],
]);

function sendJson(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store' });
  res.end(body);
}

function readBody(req, limit = 64 * 1024 * 1024) {
  return new Promise((resolveBody, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new Error('body too large'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('end', () => resolveBody(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// The first part named `field` of a multipart/form-data body.
export function multipartFile(body, contentType, field = 'file') {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  if (!m) return null;
  const boundary = Buffer.from(`--${m[1] || m[2]}`);
  let at = body.indexOf(boundary);
  while (at >= 0) {
    const headStart = at + boundary.length + 2;
    const headEnd = body.indexOf('\r\n\r\n', headStart);
    if (headEnd < 0) return null;
    const head = body.subarray(headStart, headEnd).toString('utf8');
    const next = body.indexOf(boundary, headEnd + 4);
    if (next < 0) return null;
    const name = /name="([^"]*)"/i.exec(head)?.[1];
    if (name === field) {
      return { fileName: /filename="([^"]*)"/i.exec(head)?.[1] ?? '', data: body.subarray(headEnd + 4, next - 2) };
    }
    at = next;
  }
  return null;
}

function cookieValues(header) {
  const values = {};
  for (const part of (header || '').split(';')) {
    const eq = part.indexOf('=');
    if (eq > 0) values[part.slice(0, eq).trim()] = part.slice(eq + 1).trim();
  }
  return values;
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && timingSafeEqual(x, y);
}

const sha256 = (data) => createHash('sha256').update(data).digest('hex');

// Starts the server; resolves to { server, port, origin, state, close() }.
// options: certFile, keyFile, host ('127.0.0.1'), port (0: any free one),
// hostName (the name pages use, for URLs handed to the agent), dataDir
// (downloads/ and uploads/ below it), identifiedKey, anonymousKey, identity
// ({ pid, servername }), agent ({ tlsPort, plainPort, portRange }) for the
// demo page's settings.
export async function startReferenceServer(options) {
  const o = { host: '127.0.0.1', port: 0, hostName: 'localhost', ...DefaultKeys, ...options };
  const identity = { pid: 'srv-reference', servername: 'Server di riferimento', ...o.identity };
  const dataDir = o.dataDir ?? join(webRoot, 'build-data');
  const downloads = join(dataDir, 'downloads');
  const uploads = join(dataDir, 'uploads');
  mkdirSync(downloads, { recursive: true });
  mkdirSync(uploads, { recursive: true });

  // Web post tickets the page asked for (session id -> checksum token) and
  // files received but not yet confirmed (uuid -> { path, sessionId }).
  const state = { tickets: new Map(), pending: new Map(), confirmed: [], uploadsDir: uploads, downloadsDir: downloads, requests: [] };
  let origin = '';
  // The agent fetches by itself and knows no test host names: URLs handed to
  // it name the listening address.
  let agentOrigin = '';

  async function handle(req, res) {
    const url = new URL(req.url, 'https://placeholder');
    const path = url.pathname;
    state.requests.push(`${req.method} ${path}`);

    if (req.method === 'GET' && kPublic.has(path)) {
      const file = join(webRoot, kPublic.get(path));
      const body = readFileSync(file);
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Content-Length': body.length, 'Cache-Control': 'no-store' });
      res.end(body);
      return;
    }
    if (req.method === 'GET' && path === '/api/config') {
      sendJson(res, 200, { agent: o.agent ?? {}, origin, identity: { pid: identity.pid, servername: identity.servername } });
      return;
    }
    // Opening tokens for one session: the page never sees the key.
    if (req.method === 'POST' && path === '/api/session-tokens') {
      const wanted = JSON.parse((await readBody(req, 4096)).toString('utf8') || '{}');
      const protocol = wanted.protocol === 0 ? 0 : 1;
      const username = String(wanted.username ?? 'utente.demo').slice(0, 64);
      const tokens = buildOpening({
        clientKey: makeClientKey(32),
        identifiedKey: o.identifiedKey,
        identity: { pid: identity.pid, servername: identity.servername, username, loginname: username },
        version: protocol,
      });
      sendJson(res, 200, tokens);
      return;
    }
    // Tokens of a server that does not identify itself (tests of refusals).
    if (req.method === 'POST' && path === '/api/anonymous-tokens') {
      sendJson(res, 200, buildOpening({ anonymousKey: o.anonymousKey, version: 1 }));
      return;
    }
    if (req.method === 'GET' && path.startsWith('/downloads/')) {
      const name = basename(decodeURIComponent(path.slice('/downloads/'.length)));
      const file = join(downloads, name);
      if (!name || !existsSync(file)) {
        sendJson(res, 404, { response: false, msgerr: 'file non trovato' });
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': statSync(file).size });
      createReadStream(file).pipe(res);
      return;
    }
    // The page stores bytes it read from the agent block by block.
    if (req.method === 'PUT' && path.startsWith('/api/files/')) {
      const name = basename(decodeURIComponent(path.slice('/api/files/'.length)));
      const body = await readBody(req);
      writeFileSync(join(uploads, name), body);
      sendJson(res, 200, { size: body.length, sha256: sha256(body) });
      return;
    }
    if (req.method === 'GET' && path.startsWith('/api/checksum/')) {
      const where = url.searchParams.get('in') === 'downloads' ? downloads : uploads;
      const file = join(where, basename(decodeURIComponent(path.slice('/api/checksum/'.length))));
      if (!existsSync(file)) {
        sendJson(res, 404, { response: false });
        return;
      }
      const data = readFileSync(file);
      sendJson(res, 200, { size: data.length, sha256: sha256(data) });
      return;
    }
    // A ticket for one web post: the agent sends it back in X-KV-TOKEN and
    // in the Cookie line of the confirmation.
    if (req.method === 'POST' && path === '/api/webpost-ticket') {
      const sessionId = randomUUID().replaceAll('-', '');
      const checksumToken = randomUUID().replaceAll('-', '');
      state.tickets.set(sessionId, checksumToken);
      sendJson(res, 200, { sessionId, checksumToken, uploadUrl: `${agentOrigin}/webpost/upload`, confirmUrl: `${agentOrigin}/webpost/confirm` });
      return;
    }
    if (req.method === 'POST' && path === '/webpost/upload') {
      const [sessionId, checksumToken] = String(req.headers['x-kv-token'] ?? '').split(':');
      const expected = state.tickets.get(sessionId ?? '');
      if (!expected || !sameText(expected, checksumToken ?? '')) {
        sendJson(res, 403, { response: false, msgerr: 'X-KV-TOKEN non valido' });
        return;
      }
      const part = multipartFile(await readBody(req), req.headers['content-type']);
      if (!part) {
        sendJson(res, 400, { response: false, msgerr: 'campo file mancante' });
        return;
      }
      const uuid = randomUUID();
      const file = join(uploads, `${uuid}.part`);
      writeFileSync(file, part.data);
      state.pending.set(uuid, { file, sessionId, fileName: part.fileName });
      sendJson(res, 200, { response: { files: [{ uuid }] } });
      return;
    }
    if (req.method === 'GET' && path === '/webpost/confirm') {
      const uuid = url.searchParams.get('uuid') ?? '';
      const fileName = url.searchParams.get('filename') ?? '';
      const pending = state.pending.get(uuid);
      const cookies = cookieValues(req.headers.cookie);
      if (!pending || !cookies.tpsid_80 || !sameText(cookies.tpsid_80, pending.sessionId) || cookies.tpsid_81 !== cookies.tpsid_80) {
        sendJson(res, 200, { response: false, msgerr: 'sessione non valida' });
        return;
      }
      const target = normalize(join(uploads, basename(fileName)));
      if (!fileName || !target.startsWith(uploads)) {
        sendJson(res, 200, { response: false, msgerr: 'nome file non valido' });
        return;
      }
      renameSync(pending.file, target);
      state.pending.delete(uuid);
      state.confirmed.push({ uuid, fileName: basename(fileName), from: pending.fileName });
      sendJson(res, 200, { response: true });
      return;
    }
    sendJson(res, 404, { response: false, msgerr: 'percorso sconosciuto' });
  }

  const server = createServer({ cert: readFileSync(o.certFile), key: readFileSync(o.keyFile) }, (req, res) => {
    handle(req, res).catch((error) => {
      if (!res.headersSent) sendJson(res, 500, { response: false, msgerr: String(error.message) });
      else res.destroy();
    });
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(o.port, o.host, done);
  });
  const port = server.address().port;
  origin = `https://${o.hostName}:${port}`;
  agentOrigin = `https://${o.host}:${port}`;
  return {
    server,
    port,
    origin,
    agentOrigin,
    state,
    close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(() => done()); }),
  };
}

// Command line: node server/server.js --cert FILE --key FILE [--port N] ...
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = new Map();
  for (let i = 2; i + 1 < process.argv.length; i += 2) args.set(process.argv[i].replace(/^--/, ''), process.argv[i + 1]);
  if (!args.has('cert') || !args.has('key')) {
    console.error('uso: node server/server.js --cert server.pem --key server-key.pem [--port 8443] [--host 127.0.0.1] [--name localhost] [--data DIR] [--pid ID] [--agent-tls-port 8444] [--agent-plain-port 8081]');
    process.exit(2);
  }
  const started = await startReferenceServer({
    certFile: args.get('cert'),
    keyFile: args.get('key'),
    port: Number(args.get('port') ?? 8443),
    host: args.get('host') ?? '127.0.0.1',
    hostName: args.get('name') ?? 'localhost',
    dataDir: args.get('data'),
    identity: args.has('pid') ? { pid: args.get('pid') } : undefined,
    agent: { tlsPort: Number(args.get('agent-tls-port') ?? 8444), plainPort: Number(args.get('agent-plain-port') ?? 8081) },
  });
  console.log(`Server di riferimento in ascolto su ${started.origin}/`);
}
