// The print and file-system families in the browser. They are written
// against the design's frames and wait for the agent to route the families:
// switch `routed` on when family 1 (print) and family 2 (file system) land.
// The print tests also need a private CUPS with a file: queue, named by
// QUORIX_TEST_PRINTER (its output file in QUORIX_TEST_PRINTER_OUTPUT, and
// CUPS_SERVER pointing the agent at it).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { AgentHome, launchBrowser, missingPieces, openDemo, startBusinessServer, until } from './harness.js';

const routed = { print: false, files: false };

const missing = missingPieces() ?? false;
const printer = process.env.QUORIX_TEST_PRINTER;
const printerOutput = process.env.QUORIX_TEST_PRINTER_OUTPUT;
const skipFiles = missing || (routed.files ? false : 'the file-system family is not routed by this agent yet');
const skipPrint = missing || (!routed.print ? 'the print family is not routed by this agent yet'
  : !printer || !printerOutput ? 'no test printer (QUORIX_TEST_PRINTER, QUORIX_TEST_PRINTER_OUTPUT)' : false);
const sha256 = (data) => createHash('sha256').update(data).digest('hex');

let home;
let server;
let browser;
let page;

before(async () => {
  if (skipFiles && skipPrint) return;
  home = await new AgentHome().choosePorts();
  home.installCa();
  home.trustBusinessSite();
  server = await startBusinessServer(home);
  home.pair('srv-reference', server.origin);
  await home.start();
  ({ browser, page } = await launchBrowser(home, server));
  await openDemo(page, server, home);
  assert.equal(await page.evaluate(() => window.quorixDemo.doConnect()), true);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await home?.dispose();
});

test('printers with their papers and trays', { skip: skipPrint }, async () => {
  const names = await page.evaluate(() => window.quorixDemo.printersLoad());
  assert.ok(names.includes(printer), names.join());
  const media = await page.evaluate((p) => window.quorixDemo.session.print.getMedia(p), printer);
  assert.ok(Array.isArray(media.papers) && media.papers.length > 0, JSON.stringify(media));
});

test('a line-printer job reaches the printer byte for byte', { skip: skipPrint }, async () => {
  const lines = ['FATTURA N. 42', 'Totale: 1.234,00 EUR'];
  await page.selectOption('#printers', printer);
  await page.fill('#lp-lines', lines.join('\n'));
  await page.check('#lp-raw');
  assert.equal(await page.evaluate(() => window.quorixDemo.lpPrint()), true);
  const expected = lines.map((l) => `${l}\r\n`).join('');
  const printed = await until('the spooled job', () => existsSync(printerOutput) && readFileSync(printerOutput, 'latin1').length >= expected.length && readFileSync(printerOutput, 'latin1'));
  assert.equal(printed, expected);
});

test('a 5 MB file goes agent -> page -> server and back block by block', { skip: skipFiles }, async () => {
  const data = randomBytes(5 * 1024 * 1024);
  const local = join(home.temp, 'big.bin');
  writeFileSync(local, data);
  const stored = await page.evaluate(async (path) => {
    const loaded = [];
    const bytes = await window.quorixDemo.session.files.upload(path, { onProgress: (p) => loaded.push(p.loaded) });
    const r = await fetch('/api/files/big.bin', { method: 'PUT', body: bytes });
    return { answer: await r.json(), progress: loaded.length, last: loaded.at(-1) };
  }, local);
  assert.equal(stored.answer.sha256, sha256(data));
  assert.equal(stored.last, data.length);
  assert.ok(stored.progress > 600, `one progress event per block (${stored.progress})`);

  writeFileSync(join(server.state.downloadsDir, 'big.bin'), data);
  const back = join(home.temp, 'back.bin');
  const events = await page.evaluate(async (target) => {
    const seen = [];
    await window.quorixDemo.fsFromServer('big.bin', target);
    await window.quorixDemo.session.files.download(target + '.2', new Uint8Array([1, 2, 3]), { onProgress: (p) => seen.push(p) });
    return seen;
  }, back);
  assert.equal(sha256(readFileSync(back)), sha256(data));
  assert.ok(!existsSync(`${back}.part`));
  assert.deepEqual(events.at(-1), { loaded: 3, total: 3 });
});

test('a web copy: the agent downloads from the reference server by itself', { skip: skipFiles }, async () => {
  const data = randomBytes(2 * 1024 * 1024);
  writeFileSync(join(server.state.downloadsDir, 'copy.bin'), data);
  const destination = join(home.temp, 'copied', 'copy.bin');
  const kinds = await page.evaluate(async ({ url, size, destination: d }) => {
    const seen = [];
    await window.quorixDemo.session.files.webCopy({ url, size, destination: d, onTransfer: (e) => seen.push(e.kind) });
    return seen;
  }, { url: `${server.agentOrigin}/downloads/copy.bin`, size: data.length, destination });
  assert.equal(sha256(readFileSync(destination)), sha256(data));
  assert.deepEqual([kinds[0], kinds.at(-1)], ['start', 'end']);
});

test('a web post: upload with X-KV-TOKEN, confirmation with the Cookie line', { skip: skipFiles }, async () => {
  const data = randomBytes(300 * 1024);
  const local = join(home.temp, 'post.bin');
  writeFileSync(local, data);
  await page.evaluate(async (localPath) => {
    const ticket = await (await fetch('/api/webpost-ticket', { method: 'POST' })).json();
    return window.quorixDemo.session.files.webPost({ ...ticket, localPath, serverPath: 'archivio/post.bin' });
  }, local);
  assert.equal(server.state.confirmed.length, 1);
  assert.equal(sha256(readFileSync(join(server.state.uploadsDir, 'post.bin'))), sha256(data));
});
