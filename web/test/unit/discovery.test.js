// Finding the agent and telling the user what is wrong: connect() and
// diagnose() against a scripted browser (which ports answer, the permission
// state, a permission question that stays open).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { connect, diagnose, ErrorCode } from '../../quorix.js';
import { FakeSocket } from './fake-socket.js';

const vectors = JSON.parse(readFileSync(new URL('./session-vectors.json', import.meta.url)));
const TLS = 9000;
const PLAIN = 7000;

// tls / plain / wss: ports that answer /ping or accept a WebSocket;
// discovery: the port the discovery endpoint names (on the first TLS port
// that answers); permission: the states reported in turn (the last repeats).
function scriptedBrowser({ tls = [], plain = [], wss = tls, discovery, permission = ['granted'], hang = null }) {
  const log = [];
  let asked = 0;
  const portOf = (url) => Number(new URL(url).port);
  const env = {
    log,
    jsonp(url) {
      log.push(`jsonp ${portOf(url)}`);
      if (hang && !hang.done) return hang.promise.then(() => { hang.done = true; return env.jsonp(url); });
      return tls.includes(portOf(url)) ? Promise.resolve({ Quorix: { version: '20180300', port: discovery ?? portOf(url) } }) : Promise.reject(new Error('script error'));
    },
    fetchText(url) {
      log.push(`fetch ${url.split(':')[0]} ${portOf(url)}`);
      const ok = url.startsWith('https') ? tls.includes(portOf(url)) : plain.includes(portOf(url));
      return ok ? Promise.resolve('pong') : Promise.reject(new TypeError('Failed to fetch'));
    },
    openSocket(url) {
      log.push(`socket ${url}`);
      const socket = new FakeSocket();
      const scheme = url.split(':')[0];
      const ok = scheme === 'wss' ? wss.includes(portOf(url)) : plain.includes(portOf(url));
      queueMicrotask(() => (ok ? socket.receive('{"version": "20180300", "platform": "LINUX"}') : socket.drop(1006)));
      // The agent's side of the session: challenge, then OK.
      socket.onSend = () => {
        if (socket.sent.length === 1) queueMicrotask(() => socket.receive(vectors.challengeText));
        else queueMicrotask(() => socket.receive('OK'));
      };
      return socket;
    },
    async permission() {
      const state = permission[Math.min(asked++, permission.length - 1)];
      return { state, status: env.status };
    },
  };
  return env;
}

const tokens = { clientKey: vectors.clientKey, opening: 'first,ver=1' };
const base = { tlsPort: TLS, plainPort: PLAIN, portRange: 5, promptGraceMs: 30, probeTimeoutMs: 200 };

test('diagnose() names the failing step', async () => {
  const cases = [
    ['permission blocked', { permission: ['denied'] }, ErrorCode.LOCAL_NETWORK_DENIED],
    ['the browser refused silently and now says denied', { permission: ['prompt', 'denied'] }, ErrorCode.LOCAL_NETWORK_DENIED],
    ['agent not running', {}, ErrorCode.AGENT_NOT_FOUND],
    ['certificate not trusted: the plain port answers', { plain: [PLAIN] }, ErrorCode.CERTIFICATE_NOT_TRUSTED],
    ['certificate not trusted on a moved agent', { plain: [PLAIN + 3] }, ErrorCode.CERTIFICATE_NOT_TRUSTED],
    ['agent on a moved port', { tls: [TLS + 2], plain: [PLAIN + 2] }, 'AGENT_MOVED', TLS + 2],
    ['all well', { tls: [TLS], plain: [PLAIN] }, 'OK', TLS],
  ];
  for (const [what, browser, code, port] of cases) {
    const report = await diagnose({ ...base, environment: scriptedBrowser(browser) });
    assert.equal(report.code, code, what);
    assert.equal(report.ok, code === 'OK' || code === 'AGENT_MOVED', what);
    assert.ok(report.advice, `${what}: advice`);
    if (port) assert.equal(report.port, port, what);
  }
});

test('diagnose() with tokens goes as far as the session', async () => {
  const report = await diagnose({ ...base, tokens, environment: scriptedBrowser({ tls: [TLS], plain: [PLAIN] }) });
  assert.equal(report.code, 'OK');
  assert.deepEqual(report.steps.map((s) => s.step), ['permission', `tls-ping:${TLS}`, 'discovery', 'websocket', 'session']);
});

test('connect() finds the agent or says why not', async () => {
  const cases = [
    ['discovery, then its port', { tls: [TLS, TLS + 1], discovery: TLS + 1 }, `wss://127.0.0.1:${TLS + 1}/`],
    ['discovery and fetch refused, the WebSocket allowed', { tls: [], wss: [TLS] }, `wss://127.0.0.1:${TLS}/`],
    ['moved agent found by the scan', { tls: [TLS + 4] }, `wss://127.0.0.1:${TLS + 4}/`],
    ['untrusted certificate', { plain: [PLAIN] }, ErrorCode.CERTIFICATE_NOT_TRUSTED],
    ['untrusted certificate, plain fallback on the port it called', { plain: [PLAIN + 1], fallback: true }, `ws://127.0.0.1:${PLAIN + 1}/`],
    ['permission denied', { permission: ['denied'] }, ErrorCode.LOCAL_NETWORK_DENIED],
    ['not running', {}, ErrorCode.AGENT_NOT_FOUND],
  ];
  for (const [what, browser, expected] of cases) {
    const environment = scriptedBrowser(browser);
    const opened = connect({ ...base, tokens, environment, plainFallback: browser.fallback });
    if (expected.includes('://')) {
      const session = await opened;
      assert.equal(session.url, expected, what);
    } else {
      await assert.rejects(opened, (e) => e.code === expected && e.advice.length > 0, what);
    }
  }
});

test('while the permission question is open the page is told to click Allow and waits', async () => {
  let release;
  const hang = { promise: new Promise((r) => { release = r; }) };
  const environment = scriptedBrowser({ tls: [TLS], permission: ['prompt'], hang });
  const listeners = [];
  environment.status = { state: 'prompt', addEventListener: (_, f) => listeners.push(f) };
  const statuses = [];
  const opened = connect({ ...base, tokens, environment, onStatus: (s) => statuses.push(s.state) });
  await new Promise((r) => setTimeout(r, base.probeTimeoutMs * 2));  // far past the probe time-out
  assert.ok(statuses.includes('permission-prompt'), statuses.join());
  assert.ok(!statuses.includes('open'));
  environment.status.state = 'granted';
  listeners.forEach((f) => f());
  release();
  const session = await opened;
  assert.equal(session.port, TLS);
  assert.ok(statuses.includes('permission-granted'));
});

test('a permission question answered with Block ends the wait', async () => {
  const hang = { promise: new Promise(() => {}) };
  const environment = scriptedBrowser({ tls: [TLS], permission: ['prompt'], hang });
  const listeners = [];
  environment.status = { state: 'prompt', addEventListener: (_, f) => listeners.push(f) };
  const opened = connect({ ...base, tokens, environment });
  await new Promise((r) => setTimeout(r, base.promptGraceMs * 3));
  environment.status.state = 'denied';
  listeners.forEach((f) => f());
  await assert.rejects(opened, (e) => e.code === ErrorCode.LOCAL_NETWORK_DENIED);
});
