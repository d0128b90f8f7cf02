// The print and file-system families through the page library and the demo
// page, against the real agent and a real print scheduler. The test printer
// prints to a file with a PPD whose filters pass the bytes unchanged, so
// what the printer receives is compared byte for byte. ctest's print
// scheduler fixture names it (CUPS_SERVER, QUORIX_TEST_PRINTER,
// QUORIX_TEST_PRINTER_OUTPUT); a run by hand starts a scheduler of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { AgentHome, launchBrowser, missingPieces, openDemo, printedBy, startBusinessServer, testPrinter } from './harness.js';

const skip = missingPieces() ?? false;
const sha256 = (data) => createHash('sha256').update(data).digest('hex');

let printer;
let home;
let server;
let browser;
let page;

before(async () => {
  if (skip) return;
  printer = testPrinter();
  home = await new AgentHome().choosePorts();
  home.installCa();
  home.trustBusinessSite();
  server = await startBusinessServer(home);
  home.pair('srv-reference', server.origin);
  await home.start();
  ({ browser, page } = await launchBrowser(home, server));
  await openDemo(page, server, home);
  assert.equal(await page.evaluate(() => window.quorixDemo.doConnect()), true, await page.textContent('#advice'));
});

after(async () => {
  await browser?.close();
  await server?.close();
  await home?.dispose();
  printer?.stop();
});

// Instruction files the agent left in a folder (it removes each one).
const instructionFiles = (dir) => readdirSync(dir).filter((n) => /\.web(copy|post)\.info/.test(n));

// Progress events of a block transfer: the start at 0, then one per block,
// each exactly one block further (the last one the rest), ending at total.
function assertBlockSteps(events, total, blockSize, what) {
  const blocks = Math.ceil(total / blockSize);
  assert.equal(events.length, blocks + 1, `${what}: one event per block plus the start`);
  events.forEach((e, i) => {
    assert.equal(e.total, total, `${what}: total of event ${i}`);
    assert.equal(e.loaded, Math.min(total, i * blockSize), `${what}: loaded of event ${i}`);
  });
}

test('the test printer is listed, with its papers and trays, in the library and the demo panel', { skip }, async () => {
  const names = await page.evaluate(() => window.quorixDemo.printersLoad());
  assert.ok(names.includes(printer.name), `${printer.name} not in ${names.join()}`);
  const { described, media } = await page.evaluate(async (name) => {
    const { session } = window.quorixDemo;
    return { described: await session.print.getPrinters(), media: await session.print.getMedia(name) };
  }, printer.name);
  const entry = described.printers.find((p) => p.name === printer.name);
  // The queue's PPD (tests/print/ppd/office.ppd): A4 (default), Letter, A3,
  // Envelope 10, and the four of its six trays that have a tray code.
  assert.deepEqual(media, { trays: [10, 1, 4, 20], trayNames: ['Tray1', 'Upper', 'Manual', 'Tray2'], papers: [9, 1, 8, 20] });
  // The description names the default destination and its default paper (A4).
  assert.deepEqual([entry.is_default, entry.paperSize], [1, 9]);
  // The panel shows the media of the printer chosen in it.
  await page.selectOption('#printers', printer.name);
  await page.waitForFunction(() => document.getElementById('media').textContent.includes('Tray2'));
  assert.equal(await page.textContent('#media'), 'Carta: 9, 1, 8, 20 – Cassetti: Tray1, Upper, Manual, Tray2');
});

test('line-printer jobs from the demo panel reach the printer byte for byte', { skip }, async () => {
  const lines = ['FATTURA N. 42', '', 'Cliente: Società àèìòù', 'Totale: 1.234,00 EUR'];
  const text = lines.map((l) => `${l}\r\n`).join('');
  const universalExit = '\x1b%-12345X';
  const cases = [
    ['raw', true, text],
    ['PCL', false, `${universalExit}@PJL JOB NAME = "Documento" \r\n@PJL ENTER LANGUAGE = PCL \r\n\x1b&k0G\x1bE${text}${universalExit}@PJL EOF \r\n${universalExit}`],
  ];
  await page.selectOption('#printers', printer.name);
  await page.fill('#lp-lines', lines.join('\n'));
  for (const [what, raw, expected] of cases) {
    rmSync(printer.output, { force: true });
    await page.setChecked('#lp-raw', raw);
    await page.click('#lp-print');
    await page.waitForFunction(() => document.getElementById('print-out').textContent !== '');
    assert.equal(await page.textContent('#print-out'), 'Lavoro inviato', what);
    assert.equal((await printedBy(printer)).toString('utf8'), expected, what);
    await page.evaluate(() => { document.getElementById('print-out').textContent = ''; });
  }
});

test('a PDF chosen in the demo panel reaches the printer unchanged', { skip }, async () => {
  const pdf = Buffer.from('%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n' +
    '3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n', 'latin1');
  rmSync(printer.output, { force: true });
  await page.selectOption('#printers', printer.name);
  await page.setInputFiles('#pdf-file', { name: 'fattura.pdf', mimeType: 'application/pdf', buffer: pdf });
  assert.equal(await page.evaluate(() => window.quorixDemo.pdfPrint()), true);
  assert.equal(await page.textContent('#print-out'), 'PDF inviato');
  assert.deepEqual(await printedBy(printer), pdf);
  // A printer that does not exist: the agent answers false, the page says so.
  assert.equal(await page.evaluate(() => window.quorixDemo.session.print.printPdf('stampante-inesistente', new Uint8Array([37, 80, 68, 70]))), false);
});

test('a 5 MB file goes agent -> page -> server and back block by block, with exact progress', { skip }, async () => {
  const data = randomBytes(5 * 1024 * 1024);
  const local = join(home.temp, 'big.bin');
  writeFileSync(local, data);
  const up = await page.evaluate(async (path) => {
    const events = [];
    const bytes = await window.quorixDemo.session.files.upload(path, { onProgress: (p) => events.push(p) });
    const r = await fetch('/api/files/big.bin', { method: 'PUT', body: bytes });
    return { answer: await r.json(), events };
  }, local);
  assert.deepEqual(up.answer, { size: data.length, sha256: sha256(data) });
  assertBlockSteps(up.events, data.length, 8000, 'upload');

  writeFileSync(join(server.state.downloadsDir, 'big.bin'), data);
  const back = join(home.temp, 'back.bin');
  const down = await page.evaluate(async (target) => {
    const events = [];
    const bytes = new Uint8Array(await (await fetch('/downloads/big.bin')).arrayBuffer());
    await window.quorixDemo.session.files.download(target, bytes, { blockSize: 60000, onProgress: (p) => events.push(p) });
    return events;
  }, back);
  assert.ok(readFileSync(back).equals(data), 'the local file holds the server\'s bytes');
  assert.ok(!existsSync(`${back}.part`));
  assertBlockSteps(down, data.length, 60000, 'download');
});

test('the demo\'s file panel lists a folder, sends a row to the server and writes a chosen file', { skip }, async () => {
  const folder = join(home.temp, 'cartella àè');
  mkdirSync(folder);
  const data = randomBytes(100 * 1000 + 7);
  writeFileSync(join(folder, 'listino.bin'), data);
  await page.fill('#fs-path', folder);
  await page.click('#fs-list');
  const row = page.locator('#fs-entries tbody tr', { hasText: 'listino.bin' });
  await row.waitFor();
  assert.equal(await row.locator('td').nth(1).textContent(), String(data.length));
  await row.locator('button').click();
  await page.waitForFunction(() => document.getElementById('fs-out').textContent.startsWith('listino.bin:'));
  assert.equal(await page.textContent('#fs-out'), `listino.bin: ${data.length} byte, sha256 ${sha256(data)}`);
  assert.ok(readFileSync(join(server.state.uploadsDir, 'listino.bin')).equals(data));
  assert.equal(await page.evaluate(() => document.getElementById('fs-progress').value), data.length);

  const chosen = randomBytes(70 * 1000);
  await page.setInputFiles('#fs-upload-file', { name: 'scelto.bin', mimeType: 'application/octet-stream', buffer: chosen });
  await page.evaluate(() => { document.getElementById('fs-out').textContent = ''; });
  await page.click('#fs-send');
  await page.waitForFunction(() => document.getElementById('fs-out').textContent !== '');
  assert.equal(await page.textContent('#fs-out'), `${folder}/scelto.bin: ${chosen.length} byte scritti`);
  assert.ok(readFileSync(join(folder, 'scelto.bin')).equals(chosen));
});

test('a web copy: the agent downloads from the reference server by itself and reports progress', { skip }, async () => {
  const data = randomBytes(2 * 1024 * 1024 + 11);
  writeFileSync(join(server.state.downloadsDir, 'copy.bin'), data);
  const destination = join(home.temp, 'copiati', 'sotto', 'copy.bin');
  const events = await page.evaluate(async ({ url, size, destination: d }) => {
    const seen = [];
    await window.quorixDemo.session.files.webCopy({ url, size, destination: d, onTransfer: (e) => seen.push(e) });
    return seen;
  }, { url: `${server.agentOrigin}/downloads/copy.bin`, size: data.length, destination });
  assert.ok(readFileSync(destination).equals(data));
  assert.deepEqual(events[0], { kind: 'start', current: 0, total: data.length });
  assert.equal(events.at(-1).kind, 'end');
  const progress = events.filter((e) => e.kind === 'progress');
  assert.ok(progress.length > 0 && progress.every((e, i) => e.total === data.length && (i === 0 || e.current > progress[i - 1].current)));
  assert.equal(progress.at(-1).current, data.length);
  // The instruction file is gone.
  assert.deepEqual(instructionFiles(home.temp), []);

  // A copy shorter than announced fails and leaves the destination alone.
  const short = join(home.temp, 'corto.bin');
  await assert.rejects(page.evaluate(({ url, size, destination: d }) => window.quorixDemo.session.files.webCopy({ url, size, destination: d }),
    { url: `${server.agentOrigin}/downloads/copy.bin`, size: data.length + 1, destination: short }), /non riuscita/);
  assert.ok(!existsSync(short));
});

test('a web post: upload with X-KV-TOKEN, confirmation with the Cookie line', { skip }, async () => {
  const data = randomBytes(300 * 1024);
  const local = join(home.temp, 'post.bin');
  writeFileSync(local, data);
  const result = await page.evaluate(async (localPath) => {
    const ticket = await (await fetch('/api/webpost-ticket', { method: 'POST' })).json();
    return window.quorixDemo.session.files.webPost({ ...ticket, localPath, serverPath: 'archivio/post.bin' });
  }, local);
  assert.equal(result, true);
  assert.equal(server.state.confirmed.length, 1);
  assert.equal(server.state.confirmed[0].fileName, 'post.bin');
  assert.ok(readFileSync(join(server.state.uploadsDir, 'post.bin')).equals(data));
  assert.deepEqual(instructionFiles(home.temp), []);

  // A ticket the server did not mint: the upload is refused, the post fails.
  await assert.rejects(page.evaluate(({ origin, localPath }) => window.quorixDemo.session.files.webPost({
    uploadUrl: `${origin}/webpost/upload`, confirmUrl: `${origin}/webpost/confirm`,
    checksumToken: 'falso', sessionId: 'falso', localPath, serverPath: 'x.bin',
  }), { origin: server.agentOrigin, localPath: local }), /non riuscita/);
  assert.equal(server.state.confirmed.length, 1);
});
