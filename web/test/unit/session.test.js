// Session opening against tokens recorded from the agent's own cipher, the
// replies the agent gives, and the request queue of a worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { buildOpening, answerChallenge, openSession, QuorixSession, ErrorCode, encodeText } from '../../quorix.js';
import { DefaultKeys } from '../../server/server.js';
import { FakeSocket, toHex } from './fake-socket.js';

const vectors = JSON.parse(readFileSync(new URL('./session-vectors.json', import.meta.url)));
const identity = JSON.parse(vectors.identityJson);

test('opening messages match the tokens the agent makes', () => {
  const identified = buildOpening({ clientKey: vectors.clientKey, identifiedKey: DefaultKeys.identifiedKey, identity, version: 1 });
  assert.equal(identified.opening, `${vectors.identifiedFirstToken},ver=1,idt=${vectors.identityToken}`);
  const anonymous = buildOpening({ clientKey: vectors.clientKey, anonymousKey: DefaultKeys.anonymousKey, version: 0 });
  assert.equal(anonymous.opening, `${vectors.anonymousFirstToken},ver=0`);
  assert.equal(answerChallenge(vectors.clientKey, vectors.challengeText), vectors.challengeRandom);
  assert.throws(() => answerChallenge('anotherClientKey0000', vectors.challengeText), (e) => e.code === ErrorCode.PROTOCOL);
});

test('fresh client keys are 16 to 64 letters and digits', () => {
  const { clientKey } = buildOpening({ anonymousKey: 'k' });
  assert.match(clientKey, /^[A-Za-z0-9]{32}$/);
  assert.notEqual(buildOpening({ anonymousKey: 'k' }).clientKey, clientKey);
});

// Plays the agent: the challenge after the opening message, then `replies`.
function agentSide(socket, replies) {
  socket.onSend = (data) => {
    if (socket.sent.length === 1) queueMicrotask(() => socket.receive(vectors.challengeText));
    else if (socket.sent.length === 2) {
      assert.equal(data, vectors.challengeRandom);
      for (const r of replies) queueMicrotask(() => (r === 'close' ? socket.drop() : socket.receive(r)));
    }
  };
}

test('the agent\'s replies become results and typed errors', async () => {
  const cases = [
    ['stored pairing', ['OK'], { waited: false }],
    ['the user said yes', ['WAITING', 'OK'], { waited: true }],
    ['the user said no (or the question expired)', ['WAITING', 'KO'], ErrorCode.REFUSED_BY_USER],
    ['paired with another server', ['KO'], ErrorCode.NOT_PAIRED],
    ['the agent went away', ['WAITING', 'close'], ErrorCode.CONNECTION_CLOSED],
    ['nonsense', ['MAYBE'], ErrorCode.PROTOCOL],
  ];
  for (const [what, replies, expected] of cases) {
    const socket = new FakeSocket();
    agentSide(socket, replies);
    const statuses = [];
    const opened = openSession(socket, { clientKey: vectors.clientKey, opening: 'first,ver=1' }, { onStatus: (s) => statuses.push(s.state) });
    if (typeof expected === 'string') await assert.rejects(opened, (e) => e.code === expected, what);
    else assert.deepEqual(await opened, expected, what);
    assert.equal(statuses.includes('waiting-confirmation'), replies[0] === 'WAITING', `${what}: waiting notice`);
  }
});

test('tokens the agent does not accept get no challenge: reported after a while', async () => {
  const socket = new FakeSocket();
  await assert.rejects(openSession(socket, { clientKey: 'x'.repeat(16), opening: 'bad' }, { challengeTimeoutMs: 20 }),
    (e) => e.code === ErrorCode.TOKENS_REJECTED);
  assert.equal(socket.closed, true);
});

test('after WAITING the page waits for the desktop user without a time limit', async () => {
  const socket = new FakeSocket();
  agentSide(socket, ['WAITING']);
  const opened = openSession(socket, { clientKey: vectors.clientKey, opening: 'first' }, { challengeTimeoutMs: 20 });
  await new Promise((r) => setTimeout(r, 80));
  assert.equal(socket.closed, false);
  socket.receive('OK');
  assert.deepEqual(await opened, { waited: true });
});

// A session whose agent answers only what the test tells it to.
function manualSession(options = {}) {
  const socket = new FakeSocket();
  const q = new QuorixSession(socket, { greeting: { version: '20180300', platform: 'LINUX' }, protocol: 1, port: 1 }, options);
  const answer = (frame, text) => {
    const payload = encodeText(text + '\0');
    const out = new Uint8Array(8 + payload.length);
    out.set(frame.subarray(0, 4));
    new DataView(out.buffer).setUint32(4, payload.length);
    out.set(payload, 8);
    socket.receive(out);
  };
  const progress = (workerId, kind, a = 0, b = 0) => {
    const out = new Uint8Array(14);
    const v = new DataView(out.buffer);
    v.setUint16(0, workerId); v.setUint16(2, 0xffff); v.setUint16(4, kind); v.setUint32(6, a); v.setUint32(10, b);
    socket.receive(out.subarray(0, kind === 1 ? 10 : kind === 2 ? 14 : 6));
  };
  return { q, socket, answer, progress };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

test('each worker first switches its session to UTF-8, once', async () => {
  const { q, socket, answer } = manualSession();
  const first = q.clipboard.setText('è');
  await tick();
  assert.equal(socket.sent.length, 1);
  assert.equal(toHex(socket.sent[0].subarray(4)), '00 6f 00 00 00 05 75 74 66 38 00');
  answer(socket.sent[0], '{"response": true}');
  await tick();
  assert.equal(toHex(socket.sent[1].subarray(4)), '00 06 00 02 00 03 c3 a8 00');
  answer(socket.sent[1], '{"response": true}');
  assert.equal(await first, true);
  const second = q.worker(2).clipboard.hasText();
  await tick();
  assert.equal(toHex(socket.sent[2].subarray(0, 2)), '00 02', 'a new worker negotiates for itself');
  assert.equal(toHex(socket.sent[2].subarray(4, 8)), '00 6f 00 00');
  answer(socket.sent[2], '{"response": true}');
  await tick();
  answer(socket.sent[3], '{"response": false}');
  assert.equal(await second, false);
});

test('only the request at the head of a worker\'s queue can time out, and progress keeps it alive', async () => {
  const { q, socket, answer, progress } = manualSession({ encoding: 'none', requestTimeoutMs: 60 });
  const events = [];
  const slow = q.files.getUrl('https://x/', { onTransfer: (e) => events.push(e.kind) });  // no time limit
  const behind = q.clipboard.hasText();
  await tick();
  progress(1, 1, 100);
  progress(1, 2, 50, 100);
  await new Promise((r) => setTimeout(r, 120));
  progress(1, 3);
  answer(socket.sent[0], '\x00');  // the download failed
  assert.equal(await slow, null);
  assert.deepEqual(events, ['start', 'progress', 'end']);
  // Now at the head, the second request runs its own time-out.
  await assert.rejects(behind, (e) => e.code === ErrorCode.TIMED_OUT);
  // A late answer to an expired request is ignored; the next one is served.
  answer(socket.sent[1], '{"response": true}');
  const next = q.clipboard.hasText();
  await tick();
  answer(socket.sent[2], '{"response": true}');
  assert.equal(await next, true);
});

test('a closed connection fails every waiting request', async () => {
  const { q, socket } = manualSession({ encoding: 'none' });
  const a = q.clipboard.getText();
  const b = q.worker(5).exec.run('x', 1);
  await tick();
  socket.drop();
  await assert.rejects(a, (e) => e.code === ErrorCode.CONNECTION_CLOSED);
  await assert.rejects(b, (e) => e.code === ErrorCode.CONNECTION_CLOSED);
  await assert.rejects(q.clipboard.hasText(), (e) => e.code === ErrorCode.CONNECTION_CLOSED);
});

test('block upload asks every block and checks their sizes', async () => {
  const { q, socket } = manualSession({ encoding: 'none' });
  const file = Uint8Array.from({ length: 20000 }, (_, i) => i & 255);
  socket.onSend = (data) => {
    const frame = new Uint8Array(data);
    const command = (frame[6] << 8) | frame[7];
    let payload;
    if (command === 2) payload = encodeText('{"fileId": 4, "file_size": 20000, "block_num": 3}\0');
    else {
      const block = (frame[10] << 8) | frame[11];
      payload = block === 3 ? file.subarray(16000, 19000) : file.subarray((block - 1) * 8000, block * 8000);  // block 3 short
    }
    const out = new Uint8Array(8 + payload.length);
    out.set(frame.subarray(0, 4));
    new DataView(out.buffer).setUint32(4, payload.length);
    out.set(payload, 8);
    queueMicrotask(() => socket.receive(out));
  };
  const progress = [];
  await assert.rejects(q.files.upload('/f', { onProgress: (p) => progress.push(p.loaded) }), (e) => e.code === ErrorCode.COMMAND_FAILED);
  assert.deepEqual(progress, [0, 8000, 16000]);
  assert.equal(toHex(socket.sent.at(-1).subarray(4)), '00 02 00 0a 00 04', 'the failed transfer is closed');
});

test('a line-printer job writes each line with its CR LF as data only; a failed line drops the job', async () => {
  const { q, socket } = manualSession({ encoding: 'none' });
  const answers = ['{"response": true}', '{"response": {"fileId": 2}}', '{"response": true}', '{"response": false}', '{"response": true}', '{"response": true}'];
  socket.onSend = (data) => {
    const frame = new Uint8Array(data);
    const payload = encodeText(`${answers.shift()}\0`);
    const out = new Uint8Array(8 + payload.length);
    out.set(frame.subarray(0, 4));
    new DataView(out.buffer).setUint32(4, payload.length);
    out.set(payload, 8);
    queueMicrotask(() => socket.receive(out));
  };
  await assert.rejects(q.print.printLines('lp', ['A', '', 'C']), (e) => e.code === ErrorCode.COMMAND_FAILED && /riga 2/.test(e.message));
  const bodies = socket.sent.map((f) => toHex(f.subarray(4)));
  assert.equal(bodies[1], '00 01 00 02 00', 'a PCL job');
  assert.deepEqual(bodies.slice(2, 5), [
    '00 01 00 04 00 02 7f ff 00 04 41 0d 0a 00',
    '00 01 00 04 00 02 7f ff 00 03 0d 0a 00',
    '00 01 00 04 00 02 7f ff 00 04 43 0d 0a 00',
  ]);
  assert.equal(bodies.at(-1), '00 01 00 63 00', 'the job is dropped, not submitted');
  assert.equal(bodies.length, 6);
});

test('block download sends every block in order and discards the transfer when a block fails', async () => {
  const { q, socket } = manualSession({ encoding: 'none' });
  const answers = ['{"response": true}', '{"response": true}', '{"response": false}', '{"response": true}', '{"response": true}'];
  socket.onSend = (data) => {
    const frame = new Uint8Array(data);
    const payload = encodeText(`${answers.shift()}\0`);
    const out = new Uint8Array(8 + payload.length);
    out.set(frame.subarray(0, 4));
    new DataView(out.buffer).setUint32(4, payload.length);
    out.set(payload, 8);
    queueMicrotask(() => socket.receive(out));
  };
  const progress = [];
  const data = Uint8Array.from({ length: 10 }, (_, i) => i);
  await assert.rejects(q.files.download('/t', data, { blockSize: 4, onProgress: (p) => progress.push(p.loaded) }), (e) => e.code === ErrorCode.COMMAND_FAILED);
  const bodies = socket.sent.map((f) => toHex(f.subarray(4)));
  assert.deepEqual(bodies.slice(1, 4), ['00 02 00 05 00 04 00 01 02 03', '00 02 00 05 00 04 04 05 06 07', '00 02 00 05 00 02 08 09']);
  assert.deepEqual(progress, [0, 4]);
  assert.equal(bodies.at(-1), '00 02 00 0a ff ff', 'the failed download is discarded');
  assert.equal(bodies.length, 5);
});
