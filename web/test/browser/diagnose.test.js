// diagnose() in headless Chromium against the real agent, one case per row:
// each row sets up its own agent HOME, browser and failure, and names the
// step it expects to fail.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { AgentHome, answerQuestion, launchBrowser, missingPieces, occupyPort, openDemo, quorixWindows, startBusinessServer } from './harness.js';

const skip = missingPieces() ?? false;

// Runs diagnose() on the demo page with the page server's tokens.
async function diagnoseInPage(page, whileRunning) {
  await page.evaluate(() => { window.report = window.quorixDemo.doDiagnose(); });
  if (whileRunning) await whileRunning();
  return page.evaluate(() => window.report);
}

const cases = [
  {
    what: 'all well: stored pairing, trusted certificate, permission granted',
    code: 'OK',
  },
  {
    what: 'agent stopped',
    arrange: async ({ home }) => home.stop(),
    code: 'AGENT_NOT_FOUND',
  },
  {
    what: 'agent on a moved port (another program holds the configured one)',
    beforeStart: async ({ home, held }) => held.push(await occupyPort(home.tlsPort)),
    code: 'AGENT_MOVED',
    check: (report, { home }) => {
      assert.equal(report.port, home.boundTls);
      assert.notEqual(home.boundTls, home.tlsPort);
    },
  },
  {
    what: 'CA not installed: the TLS port fails, the plain port answers',
    installCa: false,
    code: 'CERTIFICATE_NOT_TRUSTED',
    check: (report, { home }) => assert.equal(report.plainPort, home.boundPlain),
  },
  {
    what: 'loopback permission denied',
    permission: 'denied',
    code: 'LOCAL_NETWORK_DENIED',
  },
  {
    what: 'pairing refused in the question box',
    paired: false,
    whileRunning: async (existing) => answerQuestion(existing, 'Escape'),
    code: 'REFUSED_BY_USER',
  },
  {
    what: 'already paired with another server',
    paired: 'srv-another',
    code: 'NOT_PAIRED',
  },
];

for (const c of cases) {
  test(`diagnose(): ${c.what}`, { skip }, async () => {
    const home = await new AgentHome().choosePorts();
    const held = [];
    let browser;
    let server;
    try {
      if (c.installCa !== false) home.installCa();
      home.trustBusinessSite();
      server = await startBusinessServer(home);
      if (c.paired !== false) home.pair(c.paired ?? 'srv-reference', server.origin);
      await c.beforeStart?.({ home, held });
      await home.start();
      await c.arrange?.({ home });
      const existing = quorixWindows();
      let page;
      ({ browser, page } = await launchBrowser(home, server, { permission: c.permission ?? 'granted' }));
      await openDemo(page, server, home);
      const report = await diagnoseInPage(page, c.whileRunning && (() => c.whileRunning(existing)));
      assert.equal(report.code, c.code, JSON.stringify(report.steps));
      assert.ok(report.advice.length > 20, 'advice for the user');
      // The page shows it too.
      assert.match(await page.textContent('#status'), new RegExp(c.code));
      c.check?.(report, { home });
    } finally {
      await browser?.close();
      await server?.close();
      for (const h of held) await h.close();
      await home.dispose();
    }
  });
}
