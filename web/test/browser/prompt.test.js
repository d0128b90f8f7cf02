// The browser's permission question left open: headed Chromium under the X
// display asks whether the business page may reach apps on this device. The
// page must say so and wait (no "not found" after a time-out); xdotool then
// answers Allow from the keyboard and diagnose() goes on to the session.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { AgentHome, launchBrowser, missingPieces, openDemo, startBusinessServer, until } from './harness.js';

const skip = missingPieces() ?? false;

// Alt+Shift+A moves the focus into the open permission bubble (on Block);
// Tab goes to Allow.
function allowFromKeyboard() {
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Quorix – pagina di prova - Chromium$'], { encoding: 'utf8' }).split('\n')[0];
  execFileSync('xdotool', ['windowfocus', '--sync', window]);
  for (const key of ['alt+shift+a', 'Tab', 'space']) execFileSync('xdotool', ['key', '--clearmodifiers', key]);
}

test('a pending permission question: the page waits, Allow lets it go on', { skip }, async () => {
  const home = await new AgentHome().choosePorts();
  let browser;
  let server;
  try {
    home.installCa();
    home.trustBusinessSite();
    server = await startBusinessServer(home);
    home.pair('srv-reference', server.origin);
    await home.start();
    let page;
    ({ browser, page } = await launchBrowser(home, server, { permission: 'prompt', headless: false }));
    await openDemo(page, server, home);
    await page.evaluate(() => { window.report = window.quorixDemo.doDiagnose(); });
    await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'permission-prompt');
    assert.match(await page.textContent('#advice'), /fate clic su Consenti/);
    // Well past the probe time-out, the page still waits instead of giving up.
    const probeTimeoutMs = await page.evaluate(async () => (await import('/quorix.js')).Defaults.probeTimeoutMs);
    await new Promise((r) => setTimeout(r, probeTimeoutMs + 1000));
    assert.equal(await page.evaluate(() => document.querySelector('#status').dataset.state), 'permission-prompt');
    // Answer Allow; the bubble needs a moment to take keyboard focus.
    await until('the permission to be granted', async () => {
      allowFromKeyboard();
      return page.evaluate(async () => (await navigator.permissions.query({ name: 'loopback-network' })).state === 'granted');
    });
    const report = await page.evaluate(() => window.report);
    assert.equal(report.code, 'OK', JSON.stringify(report.steps));
    assert.deepEqual([report.steps.at(-1).step, report.steps.at(-1).ok], ['session', true]);
  } finally {
    await browser?.close();
    await server?.close();
    await home.dispose();
  }
});
