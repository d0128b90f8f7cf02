// The demo page in headless Chromium against the real agent: discovery,
// WSS trusted through the NSS database, a session with a stored pairing,
// the clipboard, host information, parallel workers, and a screenshot.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { hostname } from 'node:os';
import { join } from 'node:path';

import { AgentHome, artifactsDir, launchBrowser, missingPieces, openDemo, startBusinessServer } from './harness.js';

const skip = missingPieces() ?? false;
let home;
let server;
let browser;
let page;

before(async () => {
  if (skip) return;
  home = await new AgentHome().choosePorts();
  home.installCa();
  home.trustBusinessSite();
  server = await startBusinessServer(home);
  home.pair('srv-reference', server.origin);
  await home.start();
  ({ browser, page } = await launchBrowser(home, server));
  await openDemo(page, server, home);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await home?.dispose();
});

test('discovery by JSONP names the agent of this desktop session', { skip }, async () => {
  const found = await page.evaluate(async (o) => (await import('/quorix.js')).discover(o), { tlsPort: home.tlsPort, plainPort: home.plainPort });
  assert.deepEqual(found, { port: home.boundTls, version: '20180300', via: 'discovery' });
});

test('the demo page opens a session over WSS with the stored pairing', { skip }, async () => {
  assert.equal(await page.evaluate(() => window.quorixDemo.doConnect()), true, await page.textContent('#advice'));
  const info = await page.evaluate(() => {
    const s = window.quorixDemo.session;
    return { url: s.url, version: s.version, platform: s.platform, protocol: s.protocol };
  });
  assert.deepEqual(info, { url: `wss://127.0.0.1:${home.boundTls}/`, version: '20180300', platform: 'LINUX', protocol: 1 });
  assert.match(await page.textContent('#status'), /Connesso a Quorix 20180300/);
});

test('the clipboard round trip keeps non-ASCII text (UTF-8 session)', { skip }, async () => {
  const text = `Prova ${Date.now()}: àèìòù € – ✓`;
  await page.fill('#clip-text', text);
  assert.equal(await page.evaluate(() => window.quorixDemo.clipSet()), true);
  // The desktop's clipboard holds it: read on the X server by another program.
  const desktop = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', env: process.env });
  assert.equal(desktop, text);
  assert.equal(await page.evaluate(() => window.quorixDemo.clipGet()), text);
  assert.equal(await page.evaluate(() => window.quorixDemo.session.clipboard.hasText()), true);
});

test('host information comes from the agent', { skip }, async () => {
  const alias = await page.evaluate(() => window.quorixDemo.hostInfo());
  assert.equal(alias.HOSTNAME, hostname());
  assert.equal(alias.PLINDER_PLATFORM, 'LINUX');
  assert.match(alias.ZNR_PID, /^[0-9A-F]+$/);
  assert.match(await page.textContent('#host'), new RegExp(hostname()));
});

test('workers of one session run side by side', { skip }, async () => {
  // Worker 2 runs a program that waits for a file; worker 1 answers meanwhile.
  const gate = join(home.temp, `gate-${Date.now()}`);
  const script = join(home.temp, 'wait-for-gate.sh');
  writeFileSync(script, `while [ ! -e ${gate} ]; do sleep 0.05; done\nexit 3\n`);
  await page.evaluate((line) => { window.blocked = window.quorixDemo.session.worker(2).exec.run(line, 0); }, `sh ${script}`);
  assert.equal(await page.evaluate(() => window.quorixDemo.session.clipboard.hasText()), true);
  assert.equal(await page.evaluate(() => Promise.race([window.blocked.then(() => 'done'), new Promise((r) => setTimeout(() => r('running'), 100))])), 'running');
  writeFileSync(gate, '');
  assert.equal(await page.evaluate(() => window.blocked), 3 * 256, 'the shell\'s wait status');
});

test('the encoding command answers and an unknown family gets no answer', { skip }, async () => {
  const result = await page.evaluate(async () => {
    const w = window.quorixDemo.session.worker(9);
    const encoding = await w.info.setEncoding('UTF8');
    // Family 7 is not routed by the Linux agent: no answer, so a time-out.
    const unknown = await w.request(7, 1, null, (p) => p, { timeoutMs: 1500 }).then(() => 'answered', (e) => e.code);
    return { encoding, unknown };
  });
  assert.deepEqual(result, { encoding: true, unknown: 'TIMED_OUT' });
});

test('a screenshot of the demo page is kept as a test artifact', { skip }, async () => {
  mkdirSync(artifactsDir, { recursive: true });
  // With the diagnosis filled in, as a help desk would look at it.
  assert.equal((await page.evaluate(() => window.quorixDemo.doDiagnose())).code, 'OK');
  const file = join(artifactsDir, 'demo-page.png');
  await page.screenshot({ path: file, fullPage: true });
  assert.ok(existsSync(file) && statSync(file).size > 10000, file);
});
