// The field kinds of command frames, base64 and the handshake cipher.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { FrameWriter, FrameReader, base64Encode, base64Decode, authEncode, authDecode, rc4, encodeText, decodeText, QuorixError } from '../../quorix.js';
import { hex, toHex } from './fake-socket.js';

test('each field kind is written big-endian with its length prefix', () => {
  const t253 = 'a'.repeat(253);
  const t254 = 'a'.repeat(254);
  const cases = [
    ['u8', (w) => w.u8(0xfe), 'fe'],
    ['u16', (w) => w.u16(0x1234), '12 34'],
    ['i16 negative', (w) => w.i16(-2), 'ff fe'],
    ['u32', (w) => w.u32(0xdeadbeef), 'de ad be ef'],
    ['i32 negative', (w) => w.i32(-1), 'ff ff ff ff'],
    ['bool', (w) => w.bool(true).bool(0), '01 00'],
    ['string counts its zero', (w) => w.string('abc'), '00 04 61 62 63 00'],
    ['empty string', (w) => w.string(''), '00 01 00'],
    ['utf-8 string', (w) => w.string('è'), '00 03 c3 a8 00'],
    ['large string', (w) => w.largeString('ab'), '00 00 00 03 61 62 00'],
    ['buffer has no zero', (w) => w.buffer(hex('01 02')), '00 02 01 02'],
    ['large buffer', (w) => w.largeBuffer(hex('09')), '00 00 00 01 09'],
    ['extended string, 253 bytes: one length byte', (w) => w.stringEx(t253), 'fe ' + toHex(encodeText(t253)) + ' 00'],
    ['extended string, 254 bytes: escaped length', (w) => w.stringEx(t254), 'ff 00 00 00 ff ' + toHex(encodeText(t254)) + ' 00'],
  ];
  for (const [label, write, expected] of cases) {
    const w = new FrameWriter();
    write(w);
    assert.equal(toHex(w.toBytes()), toHex(hex(expected)), label);
  }
});

test('latin-1 sessions send one byte per character', () => {
  assert.equal(toHex(new FrameWriter('latin1').string('è€').toBytes()), '00 03 e8 3f 00');
});

test('values that do not fit their field are refused, not truncated', () => {
  const cases = [(w) => w.u8(256), (w) => w.u16(-1), (w) => w.i16(40000), (w) => w.u32(2 ** 32), (w) => w.u16(1.5),
    (w) => w.buffer(new Uint8Array(65536)), (w) => w.string('x'.repeat(65535))];
  for (const write of cases) assert.throws(() => write(new FrameWriter()), RangeError, write.toString());
});

test('the reader takes every kind back and fails on short data', () => {
  const w = new FrameWriter().u16(7).i16(-300).u32(4000000000).i32(-5).bool(true).string('abc').stringEx('x'.repeat(300)).largeString('è').buffer(hex('aa bb'));
  const r = new FrameReader(w.toBytes());
  assert.deepEqual([r.u16(), r.i16(), r.u32(), r.i32(), r.bool(), r.string(), r.stringEx(), r.largeString(), toHex(r.buffer())],
    [7, -300, 4000000000, -5, true, 'abc', 'x'.repeat(300), 'è', 'aa bb']);
  assert.equal(r.remaining, 0);
  const short = new FrameReader(hex('00 05 61 62'));
  assert.throws(() => short.string(), QuorixError);
  const one = new FrameReader(hex('01'));
  assert.throws(() => one.u16(), QuorixError);
  assert.equal(one.offset, 0, 'a failed integer read leaves the position');
  // Prefix 00 00: the empty string, two bytes consumed.
  const empty = new FrameReader(hex('00 00 00 01 00'));
  assert.deepEqual([empty.string(), empty.offset, empty.string(), empty.offset], ['', 2, '', 5]);
});

test('invalid UTF-8 reads as the empty text and the next field stays in place', () => {
  const r = new FrameReader(hex('00 03 c3 28 00 00 02'));
  assert.equal(r.string(), '');
  assert.equal(r.u16(), 2);
  assert.equal(decodeText(hex('e8'), 'latin1'), 'è');
});

test('base64 in both alphabets, decoding stops at "=" or a foreign character', () => {
  assert.equal(base64Encode(encodeText('abc')), 'YWJj');
  assert.equal(base64Encode(hex('fb ff')), '+/8=');
  assert.equal(base64Encode(hex('fb ff'), true), '-_8=');
  assert.equal(base64Encode(hex('00')), 'AA==');
  assert.equal(toHex(base64Decode('YWJj=garbage')), '61 62 63');
  assert.equal(toHex(base64Decode('-_8=', true)), 'fb ff');
  assert.equal(toHex(base64Decode('YWJjZ')), '61 62 63', 'a single leftover character gives nothing');
  for (let n = 0; n < 40; ++n) {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 73 + n) & 255);
    assert.equal(toHex(base64Decode(base64Encode(bytes, true), true)), toHex(bytes), `round trip of ${n} bytes`);
  }
});

test('the handshake cipher is RC4 then URL-safe base64', () => {
  // The classic RC4 vector: key "Key", plaintext "Plaintext" -> BBF316E8D940AF0AD3.
  assert.equal(toHex(rc4('Key', encodeText('Plaintext'))), 'bb f3 16 e8 d9 40 af 0a d3');
  assert.equal(authEncode('Key', 'Plaintext'), 'u_MW6NlArwrT');
  assert.equal(decodeText(authDecode('Key', 'u_MW6NlArwrT')), 'Plaintext');
  assert.notEqual(decodeText(authDecode('Kez', 'u_MW6NlArwrT')), 'Plaintext');
});
