// The real pieces of a browser test: the agent program with a private HOME
// (its CA installed with --install-ca-exit into that HOME's NSS database),
// the reference web server over HTTPS under a test host name, and Debian's
// Chromium driven by playwright-core. The business page counts as a public
// HTTPS origin: its host name maps to 127.0.0.1 and its port is marked
// public, so Chromium's local network access permission applies to it.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { startReferenceServer } from '../../server/server.js';
import { makeBusinessCertificate, trustInNss } from './business-certificate.js';

const here = dirname(fileURLToPath(import.meta.url));
export const webRoot = resolve(here, '../..');
export const agentPath = process.env.QUORIX_AGENT ?? resolve(webRoot, '../build/default/src/quorix-linux');
export const artifactsDir = process.env.QUORIX_WEB_ARTIFACTS ?? join(webRoot, 'test-artifacts');
export const chromiumPath = process.env.QUORIX_CHROMIUM ?? '/usr/bin/chromium';
export const businessHost = 'erp.quorix.test';

// Why the browser tests cannot run here, or null.
export function missingPieces() {
  if (!process.env.DISPLAY) return 'no X display (scripts/test.sh starts Xvfb)';
  if (!existsSync(agentPath)) return `agent not built: ${agentPath}`;
  if (!existsSync(chromiumPath)) return `no Chromium at ${chromiumPath}`;
  return null;
}

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

// Holds a port with a listener that speaks no TLS (another program).
export async function occupyPort(port) {
  const server = createServer((socket) => socket.destroy());
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  return { close: () => new Promise((done) => server.close(done)) };
}

const until = async (what, check, timeoutMs = 20000) => {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};
export { until };

const cupsScript = resolve(webRoot, '../scripts/cups-test-server.sh');

// The printer of the print tests, { name, output, stop() }: the one that
// ctest's print scheduler fixture names (CUPS_SERVER, QUORIX_TEST_PRINTER,
// QUORIX_TEST_PRINTER_OUTPUT) or, in a run by hand without CUPS_SERVER, the
// default queue of a private scheduler started here. Call it before the
// agent starts: the agent inherits CUPS_SERVER.
export function testPrinter() {
  if (process.env.CUPS_SERVER) {
    const name = process.env.QUORIX_TEST_PRINTER;
    const output = process.env.QUORIX_TEST_PRINTER_OUTPUT;
    if (!name || !output) throw new Error('CUPS_SERVER is set without QUORIX_TEST_PRINTER and QUORIX_TEST_PRINTER_OUTPUT');
    return { name, output, stop() {} };
  }
  const dir = mkdtempSync(join(tmpdir(), 'quorix-cups-'));
  const exports = execFileSync(cupsScript, ['start', dir], { encoding: 'utf8' });
  const names = [];
  for (const [, key, value] of exports.matchAll(/^export (\w+)=(.*)$/gm)) {
    process.env[key] = value;
    names.push(key);
  }
  return {
    name: process.env.QUORIX_TEST_PRINTER,
    output: process.env.QUORIX_TEST_PRINTER_OUTPUT,
    stop() {
      execFileSync(cupsScript, ['stop', dir]);
      rmSync(dir, { recursive: true, force: true });
      for (const key of names) delete process.env[key];
    },
  };
}

// What the test printer received: waits until the scheduler has no
// unfinished job for it, then reads its output file (the last job's bytes).
export async function printedBy(printer) {
  await until(`the jobs of ${printer.name}`, () => execFileSync('lpstat', ['-o', printer.name], { encoding: 'utf8' }).trim() === '');
  if (!existsSync(printer.output)) throw new Error(`${printer.name} printed nothing (${printer.output})`);
  return readFileSync(printer.output);
}

let business = null;
// One certificate authority and server certificate for the business host.
function businessCertificate() {
  business ??= makeBusinessCertificate(businessHost);
  return business;
}

// The agent's private world: HOME (settings, certificates, NSS database),
// the instance folder and the temporary folder, on ports chosen free.
export class AgentHome {
  constructor() {
    this.root = mkdtempSync(join(tmpdir(), 'quorix-web-'));
    this.home = join(this.root, 'home');
    this.instances = join(this.root, 'instances');
    this.temp = join(this.root, 'tmp');
    for (const d of [this.home, this.instances, this.temp]) mkdirSync(d, { recursive: true });
    this.process = null;
    this.extraSettings = '';
  }
  async choosePorts() {
    this.plainPort = await freePort();
    this.tlsPort = await freePort();
    this.writeSettings();
    return this;
  }
  // Pairings as the agent stores them: the list and each one's origins.
  pair(pairingId, origin) {
    this.extraSettings += `Huxj88hA=${pairingId};\nPairingOrigins=${pairingId}=${origin};\n`;
    this.writeSettings();
  }
  writeSettings() {
    writeFileSync(join(this.home, '.Quorix'), `H8xHpsPf=${this.plainPort}\nDkWAqysE=${this.tlsPort}\n${this.extraSettings}`);
  }
  settingsFile() {
    return readFileSync(join(this.home, '.Quorix'), 'utf8');
  }
  env() {
    return {
      ...process.env,
      HOME: this.home,
      QUORIX_INSTANCE_DIR: this.instances,
      TMPDIR: this.temp,
      XDG_DATA_HOME: '',
      NO_AT_BRIDGE: '1',
    };
  }
  // The agent's CA into this HOME's NSS database, as a user does it.
  installCa() {
    execFileSync(agentPath, ['--install-ca-exit'], { env: this.env(), stdio: 'pipe', timeout: 60000 });
  }
  nssDb() {
    for (const d of [join(this.home, '.pki/nssdb'), join(this.home, '.local/share/pki/nssdb')]) {
      if (existsSync(d)) return d;
    }
    return null;
  }
  // The business site's CA beside the agent's (or alone, in a database made
  // for it where the agent's CA was never installed).
  trustBusinessSite() {
    let db = this.nssDb();
    if (!db) {
      db = join(this.home, '.local/share/pki/nssdb');
      mkdirSync(db, { recursive: true });
      execFileSync('certutil', ['-N', '-d', `sql:${db}`, '--empty-password'], { stdio: 'pipe' });
    }
    trustInNss(db, businessCertificate().caFile);
  }
  instanceRecord() {
    const file = join(this.instances, 'nstncs');
    return existsSync(file) ? readFileSync(file) : Buffer.alloc(0);
  }
  // Starts the agent; resolves when its instance record (written once both
  // servers listen) names its bound ports.
  async start() {
    this.output = '';
    this.process = spawn(agentPath, [], { env: this.env(), stdio: ['ignore', 'pipe', 'pipe'] });
    this.process.stdout.on('data', (d) => { this.output += d; });
    this.process.stderr.on('data', (d) => { this.output += d; });
    const exited = new Promise((r) => this.process.once('exit', (code) => r(code)));
    this.exited = exited;
    await until('the agent to register', async () => {
      if (this.process.exitCode !== null) throw new Error(`agent ended early (${this.process.exitCode}): ${this.output}`);
      return this.instanceRecord().length === 24;
    });
    const record = this.instanceRecord();
    this.boundPlain = record.readUInt16LE(8);
    this.boundTls = record.readUInt16LE(10);
    return this;
  }
  async stop() {
    if (!this.process || this.process.exitCode !== null) return;
    this.process.kill('SIGTERM');
    await Promise.race([this.exited, new Promise((r) => setTimeout(r, 15000))]);
    if (this.process.exitCode === null) this.process.kill('SIGKILL');
  }
  async dispose() {
    await this.stop();
    rmSync(this.root, { recursive: true, force: true });
  }
}

// The reference server for the business host on a free port.
export async function startBusinessServer(home, extra = {}) {
  const cert = businessCertificate();
  return startReferenceServer({
    certFile: cert.certFile,
    keyFile: cert.keyFile,
    hostName: businessHost,
    dataDir: join(home.root, 'server-data'),
    agent: { tlsPort: home.tlsPort, plainPort: home.plainPort },
    ...extra,
  });
}

// Chromium with the HOME whose NSS database it reads. permission:
// 'granted' (local network access allowed for the business origin),
// 'denied' (every permission question refused) or 'prompt' (the question is
// asked: headed, it stays open until answered).
export async function launchBrowser(home, server, { permission = 'granted', headless = true } = {}) {
  const args = [
    `--host-resolver-rules=MAP ${businessHost} 127.0.0.1`,
    `--ip-address-space-overrides=127.0.0.1:${server.port}=public`,
  ];
  if (permission === 'denied') args.push('--deny-permission-prompts');
  const browser = await chromium.launch({ executablePath: chromiumPath, headless, args, env: { ...home.env(), TMPDIR: tmpdir() } });
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  if (permission === 'granted') await context.grantPermissions(['local-network-access'], { origin: server.origin });
  const page = await context.newPage();
  page.on('pageerror', (e) => { page.lastError = e; });
  return { browser, context, page };
}

// Opens the demo page with the agent's configured ports and waits for it.
export async function openDemo(page, server, home) {
  await page.goto(`${server.origin}/?tlsPort=${home.tlsPort}&plainPort=${home.plainPort}`);
  await page.waitForSelector('body[data-ready="true"]');
}

// Window ids of the agent's message boxes on the X display.
export function quorixWindows() {
  try {
    return execFileSync('xdotool', ['search', '--name', '^Quorix$'], { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// Waits for a new Quorix message box and presses a key in it.
export async function answerQuestion(before, key) {
  const dialog = await until('the pairing question', () => quorixWindows().find((w) => !before.includes(w)));
  execFileSync('xdotool', ['windowfocus', '--sync', dialog, 'key', '--clearmodifiers', key]);
  return dialog;
}
