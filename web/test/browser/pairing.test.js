// Session opening through the agent's real question box: the page is told
// to confirm on the desktop, xdotool presses Yes, the pairing is stored for
// this server and origin, and the next page is admitted without a question.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { AgentHome, answerQuestion, launchBrowser, missingPieces, openDemo, quorixWindows, startBusinessServer } from './harness.js';

const skip = missingPieces() ?? false;

test('the user allows the server in the question box', { skip }, async () => {
  const home = await new AgentHome().choosePorts();
  let browser;
  let server;
  try {
    home.installCa();
    home.trustBusinessSite();
    server = await startBusinessServer(home);
    await home.start();
    let page;
    ({ browser, page } = await launchBrowser(home, server));
    await openDemo(page, server, home);
    const existing = quorixWindows();
    await page.evaluate(() => { window.connected = window.quorixDemo.doConnect(); });
    // The page says what to do while the question is open.
    await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'waiting-confirmation');
    assert.match(await page.textContent('#advice'), /Confermate la richiesta nella finestra di Quorix/);
    await answerQuestion(existing, 'Return');
    assert.equal(await page.evaluate(() => window.connected), true, await page.textContent('#advice'));
    assert.equal(await page.evaluate(() => window.quorixDemo.session.clipboard.hasText().then(() => 'answered')), 'answered');
    assert.match(home.settingsFile(), /Huxj88hA=srv-reference;/);
    assert.ok(home.settingsFile().includes(server.origin.replace('https://', '')), home.settingsFile());

    // A second page of the same server: no question this time.
    const second = await page.context().newPage();
    await openDemo(second, server, home);
    const windowsBefore = quorixWindows();
    assert.equal(await second.evaluate(() => window.quorixDemo.doConnect()), true);
    assert.deepEqual(quorixWindows(), windowsBefore);
  } finally {
    await browser?.close();
    await server?.close();
    await home.dispose();
  }
});
