// The reference server's checks: tokens that the agent's keys open, and the
// web post endpoints that accept only the ticket's X-KV-TOKEN and Cookie.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:https';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { authDecode, decodeText } from '../../quorix.js';
import { startReferenceServer, DefaultKeys, multipartFile } from '../../server/server.js';
import { makeBusinessCertificate } from '../browser/business-certificate.js';

let server;
before(async () => {
  const cert = makeBusinessCertificate('localhost');
  server = await startReferenceServer({ certFile: cert.certFile, keyFile: cert.keyFile, dataDir: mkdtempSync(join(tmpdir(), 'quorix-ref-')) });
});
after(() => server.close());

// One HTTPS request to the server (its certificate is the test's own).
function call(method, path, { headers = {}, body } = {}) {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port: server.port, method, path, headers, rejectUnauthorized: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done({ status: res.statusCode, json: JSON.parse(Buffer.concat(chunks).toString() || 'null') }));
    });
    req.on('error', fail);
    req.end(body);
  });
}

function multipart(data, field = 'file') {
  const boundary = '----quorixtest';
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="other"\r\n\r\nx\r\n`),
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${field}"; filename="/home/a/f.bin"\r\nContent-Type: application/octet-stream\r\n\r\n`),
    data, Buffer.from(`\r\n--${boundary}--\r\n`)]);
  return { body, headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}` } };
}

test('session tokens open with the agent\'s identified key, and carry the identity', async () => {
  const { json } = await call('POST', '/api/session-tokens', { body: '{"username":"anna"}' });
  const [first, version, identity] = json.opening.split(',');
  assert.equal(decodeText(authDecode(DefaultKeys.identifiedKey, first)), `QRX1${json.clientKey}`);
  assert.equal(version, 'ver=1');
  const who = JSON.parse(decodeText(authDecode(DefaultKeys.identifiedKey, identity.slice(4))));
  assert.deepEqual(who, { pid: 'srv-reference', servername: 'Server di riferimento', username: 'anna', loginname: 'anna' });
});

test('multipart bodies give the named part\'s bytes exactly', () => {
  const data = Buffer.from([0, 13, 10, 45, 45, 255]);
  const { body, headers } = multipart(data);
  const part = multipartFile(body, headers['Content-Type']);
  assert.deepEqual([part.fileName, Buffer.compare(part.data, data)], ['/home/a/f.bin', 0]);
  assert.equal(multipartFile(body, headers['Content-Type'], 'missing'), null);
});

test('a web post is accepted only with the ticket\'s token and cookies', async () => {
  const ticket = (await call('POST', '/api/webpost-ticket')).json;
  assert.match(ticket.uploadUrl, new RegExp(`^https://127\\.0\\.0\\.1:${server.port}/webpost/upload$`));
  const data = Buffer.from('contenuto del file');
  const upload = (token) => { const m = multipart(data); return call('POST', '/webpost/upload', { body: m.body, headers: { ...m.headers, 'X-KV-TOKEN': token } }); };
  for (const [what, token] of [['no token', ''], ['wrong checksum', `${ticket.sessionId}:x`], ['unknown session', `x:${ticket.checksumToken}`]]) {
    assert.equal((await upload(token)).status, 403, what);
  }
  const accepted = await upload(`${ticket.sessionId}:${ticket.checksumToken}`);
  const uuid = accepted.json.response.files[0].uuid;
  assert.equal(accepted.json.response.files.length, 1);
  const confirm = (cookie, name = 'arch/f.txt') => call('GET', `/webpost/confirm?uuid=${uuid}&filename=${encodeURIComponent(name)}`, { headers: cookie ? { Cookie: cookie } : {} });
  for (const [what, cookie] of [['no cookie', ''], ['another session', 'tpsid_80=x;tpsid_81=x'], ['halves differ', `tpsid_80=${ticket.sessionId};tpsid_81=x`]]) {
    const r = await confirm(cookie);
    assert.equal(r.json.response, false, what);
    assert.ok(r.json.msgerr, what);
  }
  assert.deepEqual((await confirm(`tpsid_80=${ticket.sessionId};tpsid_81=${ticket.sessionId}`)).json, { response: true });
  assert.equal(readFileSync(join(server.state.uploadsDir, 'f.txt'), 'utf8'), 'contenuto del file');
  assert.equal((await confirm(`tpsid_80=${ticket.sessionId};tpsid_81=${ticket.sessionId}`)).json.response, false, 'confirmed once');
});

test('downloads are served from their folder only', async () => {
  assert.equal((await call('GET', '/downloads/..%2F..%2Fetc%2Fpasswd')).status, 404);
  assert.equal((await call('GET', '/nothing')).status, 404);
});
