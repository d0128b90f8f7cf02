// Command frames of every family, as the agent reads them, and the parsing
// of answers and progress frames.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { QuorixSession, buildRequestFrame, parseIncomingFrame, encodeText, QuorixError, ErrorCode, NotAllowedError, capabilitiesToken } from '../../quorix.js';
import { FakeSocket, hex, toHex } from './fake-socket.js';

const greeting = { version: '20180300', platform: 'LINUX' };
const s = (text) => {
  const b = encodeText(text);
  return `${toHex([(b.length + 1) >> 8, (b.length + 1) & 255])} ${toHex(b)} 00`.replace(/\s+/g, ' ').trim();
};
const ls = (text) => {
  const n = encodeText(text).length + 1;
  return `${toHex([n >>> 24, (n >> 16) & 255, (n >> 8) & 255, n & 255])} ${toHex(encodeText(text))} 00`.replace(/\s+/g, ' ').trim();
};

// A protocol-1 session whose worker 1 already speaks UTF-8; every frame it
// sends is answered with `answer`.
function session(answer = '{"response": true}') {
  const socket = new FakeSocket();
  const q = new QuorixSession(socket, { greeting, protocol: 1, port: 1 }, { encoding: 'none' });
  q.workers.get(1).encoding = 'utf8';
  socket.onSend = (data) => {
    const bytes = new Uint8Array(data);
    const payload = typeof answer === 'function' ? answer(bytes) : encodeText(answer + '\0');
    const frame = new Uint8Array(8 + payload.length);
    frame.set(bytes.subarray(0, 4));
    new DataView(frame.buffer).setUint32(4, payload.length);
    frame.set(payload, 8);
    queueMicrotask(() => socket.receive(frame));
  };
  return { q, socket };
}

test('every family command is framed as the agent reads it', async () => {
  // [what, call, family and command and fields after worker 1 and the request id]
  const cases = [
    ['info encoding', (q) => q.info.setEncoding('utf8'), `00 6f 00 00 ${s('utf8')}`],
    ['info client program', (q) => q.info.setClientInfo(20500001, 'https://h/t.zip'), `00 6f 00 01 01 38 ce 21 ${s('https://h/t.zip')}`],
    ['info close', (q) => q.info.close(), '00 6f 00 02'],
    ['clipboard get', (q) => q.clipboard.getText(), '00 06 00 01'],
    ['clipboard set', (q) => q.clipboard.setText('è'), `00 06 00 02 ${s('è')}`],
    ['clipboard test', (q) => q.clipboard.hasText(), '00 06 00 03'],
    ['exec run in background', (q) => q.exec.run('gedit a', 1), `00 04 00 01 ${s('gedit a')} 00 01`],
    ['exec alias', (q) => q.exec.buildAlias('srv', 7), `00 04 00 02 ${s('srv')} 00 07`],
    ['exec shell', (q) => q.exec.shell('open', '/tmp/a.pdf', 0), `00 04 00 03 ${s('open')} ${s('/tmp/a.pdf')} 00 00 00 00`],
    ['companion, all three texts', (q) => q.companion.ferloCall('1', 'u', '20180300'), `00 64 00 01 ${s('1')} ${s('u')} ${s('20180300')}`],
    ['companion, none', (q) => q.companion.ferloCall(), '00 64 00 01'],
    ['invoke', (q) => q.invoke.invoke({ action: 'getHostName' }), `00 78 00 01 ${ls('{"action":"getHostName"}')}`],
    ['fs copy, optional flags left out', (q) => q.files.copy('/a', '/b'), `00 02 00 01 ${s('/a')} ${s('/b')}`],
    ['fs move asking', (q) => q.files.copy('/a', '/b', { move: true, askOverWrite: true }), `00 02 00 01 ${s('/a')} ${s('/b')} 01 01`],
    ['fs copy asking only: the first flag is sent as false', (q) => q.files.copy('/a', '/b', { askOverWrite: true }), `00 02 00 01 ${s('/a')} ${s('/b')} 00 01`],
    ['fs upload start', (q) => q.files.uploadStart('/f', 8000, true), `00 02 00 02 ${s('/f')} 1f 40 01`],
    ['fs upload block', (q) => q.files.uploadBlock(3, 2), '00 02 00 03 00 03 00 02'],
    ['fs download start', (q) => q.files.downloadStart('/t', 70000, 2), `00 02 00 04 ${s('/t')} 00 01 11 70 00 02`],
    ['fs download block', (q) => q.files.downloadBlock(hex('de ad')), '00 02 00 05 00 02 de ad'],
    ['fs mkdir', (q) => q.files.mkdir('/d'), `00 02 00 06 ${s('/d')}`],
    ['fs rmdir recursive', (q) => q.files.rmdir('/d', { recursive: true }), `00 02 00 07 ${s('/d')} 00 01`],
    ['fs delete', (q) => q.files.deleteFile('/f'), `00 02 00 08 ${s('/f')}`],
    ['fs info', (q) => q.files.fileInfo('/f'), `00 02 00 09 ${s('/f')}`],
    ['fs close download', (q) => q.files.closeTransfer(0xffff), '00 02 00 0a ff ff'],
    ['fs tmpdir: nothing after the command', (q) => q.files.getTmpDir(), '00 02 00 0b'],
    ['fs make tmpdir', (q) => q.files.makeTmpDir('abc', 12), `00 02 00 0c ${s('abc')} 00 0c`],
    ['fs get url', (q) => q.files.getUrl('https://x/'), `00 02 00 0e ${s('https://x/')}`],
    ['fs dialog', (q) => q.files.fileDialog({ type: 3, defExt: 'pdf', filters: 'PDF|*.pdf', title: 'T' }),
      `00 02 00 14 00 03 ${s('pdf')} ${s('PDF|*.pdf')} 00 00 00 01 ${s('')} 00 00 01 04 ${s('')} ${s('T')} 00 00 00 00`],
    ['fs listdir open', (q) => q.files.listDirOpen('/d', '*.txt'), `00 02 00 1e ${s('/d')} ${s('*.txt')}`],
    ['fs listdir close', (q) => q.files.listDirClose(2), '00 02 00 1f 00 02'],
    ['fs listdir next', (q) => q.files.listDirNext(2), '00 02 00 20 00 02 01 04'],
    ['print printers', (q) => q.print.getPrinters(), '00 01 00 01'],
    ['print open raw', (q) => q.print.open(true), '00 01 00 02 01'],
    ['print close', (q) => q.print.close(1, 0), '00 01 00 03 00 01 00'],
    ['print write: the line with its zero', (q) => q.print.write(1, 'ABC', 1), '00 01 00 04 00 01 00 01 00 04 41 42 43 00'],
    ['print margins', (q) => q.print.getMargins(), '00 01 00 05'],
    ['print set margins', (q) => q.print.setMargins({ top: 1, bottom: 2, left: 3, right: -4, unitType: 3 }), '00 01 00 06 00 00 00 01 00 00 00 02 00 00 00 03 ff ff ff fc 00 03'],
    ['print layout', (q) => q.print.getPageLayout(), '00 01 00 07'],
    ['print draw', (q) => q.print.graphDraw({ type: 1, startX: 2, startY: 3, endX: 4, endY: 5, unitType: 2 }), '00 01 00 09 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 02'],
    ['print brush', (q) => q.print.graphBrush(1, 0xff0000), '00 01 00 0a 00 01 00 ff 00 00'],
    ['print pen', (q) => q.print.graphPen(1, 2, 3), '00 01 00 0b 00 01 00 02 00 00 00 03'],
    ['print move', (q) => q.print.moveToPos(1, 2, 3, 4), '00 01 00 0d 00 00 00 01 00 00 00 02 00 03 00 04'],
    ['print text colour', (q) => q.print.setTextColor(5), '00 01 00 0e 00 00 00 05'],
    ['print font', (q) => q.print.setFont('Mono', 10, true, false), `00 01 00 0f ${s('Mono')} 00 00 00 0a 01 00`],
    ['print standard font', (q) => q.print.setStdFont(2), '00 01 00 10 02'],
    ['print page lines', (q) => q.print.setPageLines(66), '00 01 00 11 00 00 00 42'],
    ['print set printer', (q) => q.print.setPrinter({ printerName: 'lp', copies: 2, paperSize: 9, title: 'T' }),
      `00 01 00 12 ${ls('lp')} 00 02 00 00 00 00 00 00 00 00 00 09 00 00 00 00 ${ls('T')}`],
    ['print win setup', (q) => q.print.winSetup(1), '00 01 00 13 01'],
    ['print set job', (q) => q.print.setJob(0xffffffff), '00 01 00 14 ff ff ff ff'],
    ['print spool error', (q) => q.print.getSpoolError(), '00 01 00 15'],
    ['print job status', (q) => q.print.getJobStatus(1), '00 01 00 16 00 01'],
    ['print media', (q) => q.print.getMedia('lp'), `00 01 00 17 ${s('lp')} ${s('')}`],
    ['print printer status', (q) => q.print.getPrinterStatus('lp'), `00 01 00 18 ${s('lp')}`],
    ['print pdf with defaults', (q) => q.print.printPdf('lp', hex('25 50')),
      `00 01 00 1a ${s('lp')} 00 00 00 03 25 50 00 ff ff ff ff 00 00 00 01 ff ff ff ff 00 00 00 01 00 00 00 00 ${s('')} ff ff ff ff ${s('')}`],
    ['print set job status', (q) => q.print.setJobStatus('lp', 7, 2), `00 01 00 1b ${s('lp')} 00 00 00 07 00 00 00 02`],
    ['print capabilities', (q) => q.print.getCapabilities(), '00 01 00 1c'],
    ['print columns', (q) => q.print.setColumns({ column: 1, start: 2, indent: 3, separation: 4, fontName: 'F', fontSize: 5, bold: true, units: 1, alignment: 2, transparent: true }),
      `00 01 00 1d 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 ${s('F')} 00 00 00 05 01 00 01 02 01`],
    ['print data column', (q) => q.print.setDataColumn(9), '00 01 00 1e 00 00 00 09'],
    ['print clear columns', (q) => q.print.clearColumns(), '00 01 00 1f'],
    ['print clear data columns', (q) => q.print.clearDataColumns(), '00 01 00 20'],
    ['print advance', (q) => q.print.advance(1, -2), '00 01 00 21 00 01 ff fe'],
    ['print local pdf: tray 0 by default', (q) => q.print.printLocalPdf('lp', '/a.pdf', { copies: 2, range: '1-2', password: 'p' }),
      `00 01 00 22 ${s('lp')} ${s('/a.pdf')} ff ff ff ff 00 00 00 02 ff ff ff ff 00 00 00 01 00 00 00 00 ${s('1-2')} 00 00 00 00 ${s('p')}`],
    ['print enum', (q) => q.print.enumPrinters(), '00 01 00 23'],
    ['print info', (q) => q.print.getInfo(''), `00 01 00 24 ${s('')}`],
    ['print reset', (q) => q.print.reset(true), '00 01 00 63 01'],
  ];
  for (const [what, call, expected] of cases) {
    const { q, socket } = session();
    await call(q).catch(() => {});
    assert.equal(socket.sent.length, 1, what);
    const frame = socket.sent[0];
    assert.equal(toHex(frame.subarray(0, 2)), '00 01', `${what}: worker id`);
    assert.equal(toHex(frame.subarray(4)), toHex(hex(expected)), what);
  }
});

test('request frames carry the worker id only with protocol 1', () => {
  const body = hex('aa');
  assert.equal(toHex(buildRequestFrame({ protocol: 0, requestId: 7, family: 111, command: 0, body })), '00 07 00 6f 00 00 aa');
  assert.equal(toHex(buildRequestFrame({ protocol: 1, workerId: 3, requestId: 7, family: 111, command: 0, body })), '00 03 00 07 00 6f 00 00 aa');
});

test('answers and progress frames are told apart', () => {
  const cases = [
    ['answer, protocol 0', 0, '00 07 00 00 00 02 7b 7d', { type: 'answer', workerId: 0, requestId: 7, payload: '7b 7d' }],
    ['answer, protocol 1', 1, '00 03 00 07 00 00 00 01 00', { type: 'answer', workerId: 3, requestId: 7, payload: '00' }],
    ['empty answer', 1, '00 03 00 07 00 00 00 00', { type: 'answer', workerId: 3, requestId: 7, payload: '' }],
    ['progress start', 1, '00 03 ff ff 00 01 00 10 00 00', { type: 'progress', workerId: 3, kind: 'start', current: 0, total: 0x100000 }],
    ['progress step', 1, '00 03 ff ff 00 02 00 00 00 05 00 00 00 0a', { type: 'progress', workerId: 3, kind: 'progress', current: 5, total: 10 }],
    ['progress end', 0, '00 00 ff ff 00 03', { type: 'progress', workerId: 0, kind: 'end', current: 0, total: 0 }],
  ];
  for (const [what, protocol, bytes, expected] of cases) {
    const frame = parseIncomingFrame(hex(bytes), protocol);
    if (frame.payload) frame.payload = toHex(frame.payload);
    assert.deepEqual(frame, expected, what);
  }
  assert.throws(() => parseIncomingFrame(hex('00 03 00 07 00 00 00 09 00'), 1), QuorixError, 'length beyond the frame');
});

test('answers are decoded per command', async () => {
  const cases = [
    ['clipboard text', (q) => q.clipboard.getText(), '{"retCode": true, "text": "è"}', 'è'],
    ['empty clipboard', (q) => q.clipboard.getText(), '{"retCode": false}', null],
    ['exec result', (q) => q.exec.run('x', 0), '{"response": {"retCode": 256}}', 256],
    ['upload start', (q) => q.files.uploadStart('/f'), '{"fileId": 1, "file_size": 20000, "block_num": 3}', { fileId: 1, file_size: 20000, block_num: 3 }],
    ['listing entry', (q) => q.files.listDirNext(1), '{"response": {"fileName": "w6guZA==", "createTime": "c", "lastAccTime": "a", "lastModTime": "m", "fileSizeHigh": 1, "fileSizeLow": 2}}',
      { name: 'è.d', createTime: 'c', lastAccTime: 'a', lastModTime: 'm', size: 2 ** 32 + 2 }],
    ['listing exhausted', (q) => q.files.listDirNext(1), '{"response": false}', null],
    ['dialog path', (q) => q.files.fileDialog({}), '{"response": {"fileName": "L3RtcC/DqA==", "errorCode": 1}}', { errorCode: 1, fileName: '/tmp/è' }],
    ['print open', (q) => q.print.open(false), '{"response": {"fileId": 2}}', { fileId: 2 }],
    ['host name', (q) => q.invoke.hostName(), '{"result": true, "value":"pc-1"}', 'pc-1'],
    ['special folders', (q) => q.invoke.specialFolders(), '{"result": true, "value": {"home": "L2hvbWUvYQ==", "temp": "L3RtcA=="}}', { home: '/home/a', temp: '/tmp' }],
  ];
  for (const [what, call, answer, expected] of cases) {
    const { q } = session(answer);
    assert.deepEqual(await call(q), expected, what);
  }
  const failed = session('{"result": false, "error": {"value": -1, "msg": "Il path non è stato specificato"}}');
  await assert.rejects(failed.q.invoke.getFiles(''), (e) => e.code === ErrorCode.COMMAND_FAILED && /path/.test(e.message));
});

test('a refused command rejects with the typed error, whatever the command decodes', async () => {
  const calls = [(q) => q.files.mkdir('/tmp/x'), (q) => q.files.listDirNext(1), (q) => q.clipboard.getText()];
  for (const call of calls) {
    const { q } = session('{"response": false, "refused": "files"}');
    await assert.rejects(call(q), (e) => e instanceof NotAllowedError && e instanceof QuorixError &&
      e.code === ErrorCode.NOT_ALLOWED && e.capability === 'files' && e.message === 'not allowed on this computer: files');
  }
  // A plain failure stays a plain false.
  assert.equal(await session('{"response": false}').q.files.mkdir('/tmp/x'), false);
});

test('capabilities are asked for with one opening token', () => {
  assert.equal(capabilitiesToken(['printing', 'files', 'printing']), 'cap=printing+files');
  assert.equal(capabilitiesToken([]), 'cap=');
  assert.throws(() => capabilitiesToken(['teleport']), TypeError);
});

test('a fetched URL: Linux sends the body as a large string, a failure one zero byte', async () => {
  const cases = [
    ['body', hex('01 00 00 00 04 61 62 63 00'), 'abc'],
    ['failure', hex('00'), null],
  ];
  for (const [what, payload, expected] of cases) {
    const { q } = session(() => payload);
    const body = await q.files.getUrl('https://x/');
    assert.equal(body === null ? null : new TextDecoder().decode(body), expected, what);
  }
});
