// A site paired for printing only, through the demo page and the agent's real
// question boxes: the pairing question names what the page asks for, the
// page prints, and a file command (after the user presses Escape on the
// question that would add files) fails with the typed refusal, its folder
// never made. The grant is kept in the settings beside the pairing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { AgentHome, answerQuestion, launchBrowser, missingPieces, openDemo, printedBy, quorixWindows, startBusinessServer, testPrinter } from './harness.js';

const skip = missingPieces() ?? false;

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
  await home.start();
  ({ browser, page } = await launchBrowser(home, server));
  await openDemo(page, server, home);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await home?.dispose();
  printer?.stop();
});

test('a page paired for printing prints, and a file command is refused with the typed error', { skip }, async () => {
  const existing = quorixWindows();
  await page.evaluate(() => { window.connected = window.quorixDemo.doConnect({ capabilities: ['printing'] }); });
  await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'waiting-confirmation');
  assert.equal(await page.textContent('#capabilities-out'), 'Permessi chiesti: printing');
  await answerQuestion(existing, 'Return');
  assert.equal(await page.evaluate(() => window.connected), true, await page.textContent('#advice'));
  // Only printing was granted to this origin.
  assert.match(home.settingsFile(), /PairingGrants=srv-reference=https:\/\/erp\.quorix\.test:\d+=printing:\d+:0;/);

  rmSync(printer.output, { force: true });
  const lines = ['STAMPA CONSENTITA'];
  const printed = await page.evaluate(([name, l]) => window.quorixDemo.session.print.printLines(name, l, { raw: true, title: 'Permessi' }), [printer.name, lines]);
  assert.equal(printed, true);
  assert.equal((await printedBy(printer)).toString('utf8'), 'STAMPA CONSENTITA\r\n');

  const folder = join(home.temp, 'fatta-dalla-pagina');
  const beforeQuestion = quorixWindows();
  await page.evaluate((path) => {
    window.refusal = window.quorixDemo.session.files.mkdir(path).then(
      () => ({ ran: true }),
      (e) => ({ name: e.name, message: e.message, capability: e.capability, code: e.code, typed: e instanceof Error }));
  }, folder);
  await answerQuestion(beforeQuestion, 'Escape');
  const refusal = await page.evaluate(() => window.refusal);
  assert.deepEqual(refusal, { name: 'NotAllowedError', message: 'not allowed on this computer: files', capability: 'files', code: 'NOT_ALLOWED', typed: true });
  assert.equal(existsSync(folder), false);
  // Asked once: the next file command is refused without a question, and
  // the session still serves what it may do.
  const windows = quorixWindows();
  const again = await page.evaluate((path) => window.quorixDemo.session.files.mkdir(path).catch((e) => e.message), folder);
  assert.equal(again, 'not allowed on this computer: files');
  assert.deepEqual(quorixWindows(), windows);
  assert.equal(existsSync(folder), false);
});
