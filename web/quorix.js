// Quorix page library: finds the Quorix agent on this computer, opens a
// session with it and offers every command family of the Linux agent as
// promise-returning calls. One ES module, no dependencies; see README.md.

// ---------------------------------------------------------------------------
// Fixed values of the wire protocol
// ---------------------------------------------------------------------------

export const Words = Object.freeze({
  discoveryPath: '/discovery',
  certificateAcceptedPath: '/certcheck',
  pingPath: '/ping',
  checkWord: 'QRX1',
  versionPrefix: 'ver=',
  identityPrefix: 'idt=',
  capabilitiesPrefix: 'cap=',
  challengePrefix: 'QRXCHAL:',
  waiting: 'WAITING',
  accepted: 'OK',
  refused: 'KO',
});

export const Family = Object.freeze({
  PRINT: 1,
  FILE_SYSTEM: 2,
  EXEC: 4,
  CLIPBOARD: 6,
  COMPANION: 100,
  INFO: 111,
  INVOKE: 120,
});

export const Defaults = Object.freeze({
  host: '127.0.0.1',
  tlsPort: 8444,
  plainPort: 8081,
  // The agent moves up to the next free port: this many ports are scanned.
  portRange: 21,
  protocol: 1,
  encoding: 'utf8',
  requestTimeoutMs: 30000,
  // A probe that neither answers nor fails in this time while the browser's
  // permission question may be open is reported as waiting for the user.
  promptGraceMs: 1500,
  probeTimeoutMs: 5000,
  challengeTimeoutMs: 10000,
});

// ---------------------------------------------------------------------------
// Errors and the advice a help desk can read out
// ---------------------------------------------------------------------------

export const ErrorCode = Object.freeze({
  AGENT_NOT_FOUND: 'AGENT_NOT_FOUND',
  CERTIFICATE_NOT_TRUSTED: 'CERTIFICATE_NOT_TRUSTED',
  LOCAL_NETWORK_DENIED: 'LOCAL_NETWORK_DENIED',
  REFUSED_BY_USER: 'REFUSED_BY_USER',
  NOT_PAIRED: 'NOT_PAIRED',
  TOKENS_REJECTED: 'TOKENS_REJECTED',
  TIMED_OUT: 'TIMED_OUT',
  CONNECTION_CLOSED: 'CONNECTION_CLOSED',
  NOT_ALLOWED: 'NOT_ALLOWED',
  COMMAND_FAILED: 'COMMAND_FAILED',
  PROTOCOL: 'PROTOCOL',
});

const kMultiplePairings =
  'Per usare più server sulla stessa postazione, attivate «Consenti Sarnelo multipli» nel menu di Quorix (icona nell\'area di notifica).';

export const Advice = Object.freeze({
  AGENT_NOT_FOUND:
    'Quorix non risponde su questo computer: avviate Quorix (dal menu delle applicazioni) e ricaricate la pagina.',
  CERTIFICATE_NOT_TRUSTED:
    'Quorix è in esecuzione ma il browser non si fida del suo certificato: installate il certificato (quorix --install-ca), poi chiudete e riaprite completamente il browser (una nuova scheda non basta).',
  LOCAL_NETWORK_DENIED:
    'Il browser impedisce a questo sito di raggiungere le applicazioni di questo dispositivo: consentite l\'accesso alla rete locale nelle impostazioni del sito (icona accanto all\'indirizzo) e ricaricate la pagina.',
  PERMISSION_PROMPT:
    'Il browser chiede se questo sito può raggiungere le applicazioni di questo dispositivo: fate clic su Consenti.',
  WAITING_CONFIRMATION: 'Confermate la richiesta nella finestra di Quorix sul vostro desktop.',
  REFUSED_BY_USER:
    'La connessione è stata rifiutata nella finestra di Quorix sul desktop, oppure la domanda è scaduta. Ricaricate la pagina e rispondete Sì. ' +
    kMultiplePairings,
  NOT_PAIRED:
    'Quorix ha rifiutato questo server senza chiedere: la postazione è già associata a un altro server, oppure il server non si identifica. ' +
    kMultiplePairings,
  TOKENS_REJECTED:
    'Quorix non ha accettato le credenziali di apertura della sessione: le chiavi del server non corrispondono a quelle di Quorix.',
  TIMED_OUT: 'Quorix non ha risposto in tempo.',
  CONNECTION_CLOSED: 'La connessione con Quorix si è interrotta: ricaricate la pagina.',
  NOT_ALLOWED: 'L\'utente di questo computer non ha consentito questa operazione al sito.',
  COMMAND_FAILED: 'Quorix non ha potuto eseguire l\'operazione.',
  PROTOCOL: 'Quorix ha risposto in un modo inatteso.',
  AGENT_MOVED: 'Quorix risponde su una porta diversa da quella configurata.',
  OK: 'Quorix è raggiungibile.',
});

export class QuorixError extends Error {
  constructor(code, message, details = {}) {
    super(message || Advice[code] || code);
    this.name = 'QuorixError';
    this.code = code;
    this.advice = Advice[code] || '';
    Object.assign(this, details);
  }
}

// What a page may ask the computer's user to allow: each command needs one
// (information commands need none).
export const Capability = Object.freeze({
  PRINTING: 'printing',
  FILES: 'files',
  PROGRAMS: 'programs',
  CLIPBOARD: 'clipboard',
  NETWORK: 'network',
});

// A command the site is not allowed to run on this computer: the user did
// not grant the capability it needs (or took it back). capability names it.
export class NotAllowedError extends QuorixError {
  constructor(capability) {
    super(ErrorCode.NOT_ALLOWED, `not allowed on this computer: ${capability}`, { capability });
    this.name = 'NotAllowedError';
  }
}

// The opening token that asks for these capabilities ("cap=printing+files").
export function capabilitiesToken(capabilities) {
  const names = [...new Set(capabilities.map(String))];
  for (const name of names) {
    if (!Object.values(Capability).includes(name)) throw new TypeError(`unknown capability: ${name}`);
  }
  return `${Words.capabilitiesPrefix}${names.join('+')}`;
}

// The agent answers a command it refuses with {"response": false,
// "refused": "<capability>"}: the capability, or null for any other answer.
export function refusedCapability(payload) {
  const head = '{"response": false, "refused": "';
  if (payload.length < head.length || payload.length > 128) return null;
  let end = payload.length;
  while (end > 0 && payload[end - 1] === 0) --end;
  const text = decodeText(payload.subarray(0, end), 'utf8');
  if (!text.startsWith(head)) return null;
  try {
    const refused = JSON.parse(text).refused;
    return typeof refused === 'string' ? refused : null;
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------------------
// Text, base64 and the session cipher
// ---------------------------------------------------------------------------

const utf8Encoder = new TextEncoder();

// Bytes of a text in the session's encoding: UTF-8, or one byte per
// character (Latin-1, characters above 255 become "?").
export function encodeText(text, encoding = 'utf8') {
  const s = String(text);
  if (encoding === 'utf8') return utf8Encoder.encode(s);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) {
    const c = s.charCodeAt(i);
    out[i] = c < 256 ? c : 0x3f;
  }
  return out;
}

// A text from bytes in the session's encoding; invalid UTF-8 gives the empty
// text, as the agent reads it.
export function decodeText(bytes, encoding = 'utf8') {
  if (encoding === 'utf8') {
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      return '';
    }
  }
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return s;
}

const kStandard = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const kUrlSafe = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

// Base64 with "=" padding; urlSafe selects the "-_" alphabet.
export function base64Encode(bytes, urlSafe = false) {
  const table = urlSafe ? kUrlSafe : kStandard;
  let out = '';
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += table[n >> 18] + table[(n >> 12) & 63] + table[(n >> 6) & 63] + table[n & 63];
  }
  const rest = bytes.length - i;
  if (rest === 1) {
    const n = bytes[i] << 16;
    out += table[n >> 18] + table[(n >> 12) & 63] + '==';
  } else if (rest === 2) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += table[n >> 18] + table[(n >> 12) & 63] + table[(n >> 6) & 63] + '=';
  }
  return out;
}

// Decodes until the end, an "=" or a character outside the alphabet, as the
// agent does; a single leftover character gives nothing.
export function base64Decode(text, urlSafe = false) {
  const table = urlSafe ? kUrlSafe : kStandard;
  const values = [];
  for (const ch of String(text)) {
    const v = table.indexOf(ch);
    if (v < 0) break;
    values.push(v);
  }
  const out = [];
  for (let i = 0; i + 1 < values.length; i += 4) {
    const n = (values[i] << 18) | (values[i + 1] << 12) | ((values[i + 2] ?? 0) << 6) | (values[i + 3] ?? 0);
    out.push(n >> 16);
    if (i + 2 < values.length) out.push((n >> 8) & 255);
    if (i + 3 < values.length) out.push(n & 255);
  }
  return Uint8Array.from(out);
}

// RC4 over data with the key's bytes (a fresh cipher per call).
export function rc4(key, data) {
  const k = typeof key === 'string' ? utf8Encoder.encode(key) : key;
  const s = new Uint8Array(256);
  for (let i = 0; i < 256; ++i) s[i] = i;
  if (k.length > 0) {
    for (let i = 0, j = 0; i < 256; ++i) {
      j = (j + s[i] + k[i % k.length]) & 255;
      [s[i], s[j]] = [s[j], s[i]];
    }
  }
  const out = new Uint8Array(data.length);
  for (let n = 0, i = 0, j = 0; n < data.length; ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    [s[i], s[j]] = [s[j], s[i]];
    out[n] = data[n] ^ s[(s[i] + s[j]) & 255];
  }
  return out;
}

// The handshake's wrapping: URL-safe base64 of RC4(key, bytes).
export function authEncode(key, data) {
  const bytes = typeof data === 'string' ? utf8Encoder.encode(data) : data;
  return base64Encode(rc4(key, bytes), true);
}

export function authDecode(key, text) {
  return rc4(key, base64Decode(text, true));
}

const kKeyAlphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

// A client key of random letters and digits (16 to 64 characters).
export function makeClientKey(length = 32) {
  if (length < 16 || length > 64) throw new RangeError('client key length must be 16 to 64');
  const random = new Uint8Array(length);
  globalThis.crypto.getRandomValues(random);
  let key = '';
  // 248 = 4 * 62: values above it are drawn again, so that no letter is favoured.
  for (let i = 0; i < length; ++i) {
    let v = random[i];
    while (v >= 248) v = globalThis.crypto.getRandomValues(new Uint8Array(1))[0];
    key += kKeyAlphabet[v % 62];
  }
  return key;
}

// The opening message of a session. With identifiedKey and identity the
// server identifies itself; with anonymousKey alone it does not. Servers
// normally run this themselves (web/server) and hand the page only
// { clientKey, opening }.
export function buildOpening({ clientKey = makeClientKey(), identifiedKey, anonymousKey, identity, version = 1 }) {
  let opening;
  if (identity) {
    if (!identifiedKey) throw new TypeError('an identity needs the identified-server key');
    const json = JSON.stringify({
      pid: String(identity.pid ?? ''),
      servername: String(identity.servername ?? ''),
      username: String(identity.username ?? ''),
      loginname: String(identity.loginname ?? ''),
    });
    opening = `${authEncode(identifiedKey, Words.checkWord + clientKey)},${Words.versionPrefix}${version}` +
      `,${Words.identityPrefix}${authEncode(identifiedKey, json)}`;
  } else {
    if (!anonymousKey) throw new TypeError('a server without identity needs the anonymous key');
    opening = `${authEncode(anonymousKey, Words.checkWord + clientKey)},${Words.versionPrefix}${version}`;
  }
  return { clientKey, opening };
}

// The answer to the agent's challenge text: its 256 random characters.
export function answerChallenge(clientKey, challengeText) {
  const plain = decodeText(authDecode(clientKey, challengeText), 'latin1');
  if (plain.length !== 264 || !plain.startsWith(Words.challengePrefix)) {
    throw new QuorixError(ErrorCode.PROTOCOL, 'Sfida di Quorix non valida');
  }
  return plain.slice(Words.challengePrefix.length);
}

// ---------------------------------------------------------------------------
// Field codec of command frames (integers big-endian; string lengths count
// the terminating zero byte)
// ---------------------------------------------------------------------------

function toBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError('expected bytes');
}

export class FrameWriter {
  constructor(encoding = 'utf8') {
    this.encoding = encoding;
    this.bytes = new Uint8Array(64);
    this.length = 0;
  }
  #room(n) {
    if (this.length + n <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + n));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }
  #int(value, width, signed) {
    const v = Number(value);
    const min = signed ? -(2 ** (width * 8 - 1)) : 0;
    const max = signed ? 2 ** (width * 8 - 1) - 1 : 2 ** (width * 8) - 1;
    if (!Number.isInteger(v) || v < min || v > max) {
      throw new RangeError(`${value} does not fit in ${signed ? 'a signed' : 'an unsigned'} ${width * 8}-bit field`);
    }
    this.#room(width);
    let u = v < 0 ? v + 2 ** (width * 8) : v;
    for (let i = width - 1; i >= 0; --i) {
      this.bytes[this.length + i] = u & 255;
      u = Math.floor(u / 256);
    }
    this.length += width;
    return this;
  }
  u8(v) { return this.#int(v, 1, false); }
  u16(v) { return this.#int(v, 2, false); }
  i16(v) { return this.#int(v, 2, true); }
  u32(v) { return this.#int(v, 4, false); }
  i32(v) { return this.#int(v, 4, true); }
  bool(v) { return this.u8(v ? 1 : 0); }
  raw(data) {
    const b = toBytes(data);
    this.#room(b.length);
    this.bytes.set(b, this.length);
    this.length += b.length;
    return this;
  }
  // Raw bytes behind a 2-byte (buffer) or 4-byte (large buffer) length.
  buffer(data) {
    const b = toBytes(data);
    if (b.length > 0xffff) throw new RangeError('a buffer field holds at most 65535 bytes');
    return this.u16(b.length).raw(b);
  }
  largeBuffer(data) {
    const b = toBytes(data);
    return this.u32(b.length).raw(b);
  }
  #text(text) {
    return typeof text === 'string' ? encodeText(text, this.encoding) : toBytes(text);
  }
  // A text (or bytes taken as they are) with its terminating zero byte.
  string(text) {
    const b = this.#text(text);
    if (b.length + 1 > 0xffff) throw new RangeError('a string field holds at most 65534 bytes');
    return this.u16(b.length + 1).raw(b).u8(0);
  }
  stringEx(text) {
    const b = this.#text(text);
    if (b.length + 1 <= 0xfe) this.u8(b.length + 1);
    else this.u8(0xff).u32(b.length + 1);
    return this.raw(b).u8(0);
  }
  largeString(text) {
    const b = this.#text(text);
    return this.u32(b.length + 1).raw(b).u8(0);
  }
  toBytes() {
    return this.bytes.slice(0, this.length);
  }
}

export class FrameReader {
  constructor(data, encoding = 'utf8') {
    this.bytes = toBytes(data);
    this.offset = 0;
    this.encoding = encoding;
  }
  get remaining() {
    return this.bytes.length - this.offset;
  }
  #need(n) {
    if (this.remaining < n) throw new QuorixError(ErrorCode.PROTOCOL, 'Risposta di Quorix troppo corta');
  }
  #int(width, signed) {
    this.#need(width);
    let v = 0;
    for (let i = 0; i < width; ++i) v = v * 256 + this.bytes[this.offset + i];
    this.offset += width;
    if (signed && v >= 2 ** (width * 8 - 1)) v -= 2 ** (width * 8);
    return v;
  }
  u8() { return this.#int(1, false); }
  u16() { return this.#int(2, false); }
  i16() { return this.#int(2, true); }
  u32() { return this.#int(4, false); }
  i32() { return this.#int(4, true); }
  bool() { return this.u8() !== 0; }
  bytesOf(n) {
    this.#need(n);
    const b = this.bytes.slice(this.offset, this.offset + n);
    this.offset += n;
    return b;
  }
  buffer() { return this.bytesOf(this.u16()); }
  largeBuffer() { return this.bytesOf(this.u32()); }
  #text(n) {
    if (n === 0) return '';
    const b = this.bytesOf(n);
    return decodeText(b.subarray(0, n - 1), this.encoding);
  }
  string() { return this.#text(this.u16()); }
  stringEx() {
    const first = this.u8();
    return this.#text(first === 0xff ? this.u32() : first);
  }
  largeString() { return this.#text(this.u32()); }
  rest() { return this.bytesOf(this.remaining); }
}

// ---------------------------------------------------------------------------
// Command, answer and progress frames
// ---------------------------------------------------------------------------

// Request identifiers run 1..0xFFFE: 0 and 0xFFFF never occur, so that a
// progress frame (worker id, then 0xFFFF) is never taken for an answer.
export function buildRequestFrame({ protocol, workerId = 0, requestId, family, command, body }) {
  const w = new FrameWriter();
  if (protocol === 1) w.u16(workerId);
  w.u16(requestId).u16(family).u16(command);
  if (body && body.length) w.raw(body);
  return w.toBytes();
}

export const ProgressKind = Object.freeze({ 1: 'start', 2: 'progress', 3: 'end' });

// One binary message of the agent: an answer or a progress frame.
export function parseIncomingFrame(data, protocol) {
  const r = new FrameReader(data);
  const first = r.u16();
  const second = r.remaining >= 2 ? r.u16() : -1;
  const progress = protocol === 1 ? second === 0xffff : first === 0 && second === 0xffff;
  if (progress) {
    const kind = ProgressKind[r.u16()];
    if (!kind) throw new QuorixError(ErrorCode.PROTOCOL, 'Segnale di avanzamento sconosciuto');
    const frame = { type: 'progress', workerId: first, kind, current: 0, total: 0 };
    if (kind === 'start') frame.total = r.u32();
    if (kind === 'progress') {
      frame.current = r.u32();
      frame.total = r.u32();
    }
    return frame;
  }
  if (protocol === 1) {
    const length = r.u32();
    return { type: 'answer', workerId: first, requestId: second, payload: r.bytesOf(length) };
  }
  // Protocol 0: request id, then the 4-byte length (its first half already read).
  r.offset = 2;
  const length = r.u32();
  return { type: 'answer', workerId: 0, requestId: first, payload: r.bytesOf(length) };
}

// The JSON text of an answer (its terminating zero byte dropped).
export function parseJsonAnswer(payload) {
  let end = payload.length;
  while (end > 0 && payload[end - 1] === 0) --end;
  const text = decodeText(payload.subarray(0, end), 'utf8');
  try {
    return JSON.parse(text);
  } catch {
    throw new QuorixError(ErrorCode.PROTOCOL, 'Risposta di Quorix non leggibile', { text });
  }
}

const json = (payload) => parseJsonAnswer(payload);
const response = (payload) => parseJsonAnswer(payload).response;

// ---------------------------------------------------------------------------
// Command families
// ---------------------------------------------------------------------------

// Base class: one family on one worker. call() builds the fields with a
// FrameWriter in the worker's text encoding and decodes the answer.
class FamilyApi {
  constructor(worker, family) {
    this.worker = worker;
    this.family = family;
  }
  call(command, fields, decode = response, options = {}) {
    return this.worker.request(this.family, command, fields, decode, options);
  }
}

const noWait = { timeoutMs: 0 };

export class InfoApi extends FamilyApi {
  constructor(worker) { super(worker, Family.INFO); }
  // Sets this worker's text encoding ("utf8" or any other name: local).
  setEncoding(name) {
    return this.call(0, (w) => w.string(encodeText(name, 'latin1')), (p) => {
      const ok = response(p);
      if (ok) {
        this.worker.encoding = String(name).toLowerCase() === 'utf8' ? 'utf8' : 'latin1';
        this.worker.encodingPromise = Promise.resolve();
      }
      return ok;
    });
  }
  // The desktop client program's expected version and download address.
  setClientInfo(version, url) { return this.call(1, (w) => w.u32(version).string(url)); }
  // Ends this worker on the agent (the next request starts a new one).
  close() { return this.call(2, null).then((r) => { this.worker.forgetEncoding(); return r; }); }
}

export class ClipboardApi extends FamilyApi {
  constructor(worker) { super(worker, Family.CLIPBOARD); }
  // The clipboard text, or null when it holds none.
  getText() { return this.call(1, null, (p) => { const a = json(p); return a.retCode ? a.text : null; }); }
  setText(text) { return this.call(2, (w) => w.string(text)); }
  hasText() { return this.call(3, null); }
}

export const ExecFlags = Object.freeze({ BACKGROUND: 0x0001, MAXIMISED: 0x0004, MINIMISED: 0x0008, SHOWN: 0x0010, HIDDEN: 0x0020, COMMAND_INTERPRETER: 0x0040, INHERIT_HANDLES: 0x0100 });

export class ExecApi extends FamilyApi {
  constructor(worker) { super(worker, Family.EXEC); }
  // Runs a command line; resolves to the launcher's result (the shell's wait
  // status on Linux). Without BACKGROUND it waits for the program.
  run(commandLine, flags = 0) {
    const wait = (flags & ExecFlags.BACKGROUND) ? {} : noWait;
    return this.call(1, (w) => w.string(commandLine).u16(flags), (p) => {
      const r = response(p);
      if (r === false) throw new QuorixError(ErrorCode.COMMAND_FAILED);
      return r.retCode;
    }, wait);
  }
  // The session description (host name, session identifier, folders...).
  buildAlias(server, workstation) { return this.call(2, (w) => w.string(server).u16(workstation)); }
  // Opens or prints a document or address with the desktop's application.
  shell(verb, path, flags = 0) { return this.call(3, (w) => w.string(verb).string(path).u32(flags), json); }
}

export class CompanionApi extends FamilyApi {
  constructor(worker) { super(worker, Family.COMPANION); }
  // Tells the agent the companion component's version and address, and the
  // agent version the server expects; each text may be left out.
  ferloCall(ferloVersion, url, quorixVersion) {
    return this.call(1, (w) => {
      for (const s of [ferloVersion, url, quorixVersion]) if (s !== undefined) w.string(s);
    });
  }
}

export class InvokeApi extends FamilyApi {
  constructor(worker) { super(worker, Family.INVOKE); }
  // Sends a request object { action, ... } and resolves to the answer object.
  invoke(request) { return this.call(1, (w) => w.largeString(JSON.stringify(request)), json, request.action === 'printScreen' ? noWait : {}); }
  #b64(text) { return base64Encode(encodeText(text, this.worker.encoding)); }
  #text(b64) { return decodeText(base64Decode(b64), this.worker.encoding); }
  #check(answer) {
    if (answer.result !== true) throw new QuorixError(ErrorCode.COMMAND_FAILED, answer.error?.msg || answer.message || answer.value || 'Operazione non riuscita', { answer });
    return answer;
  }
  async hostName() { return this.#check(await this.invoke({ action: 'getHostName' })).value; }
  async specialFolders() {
    const v = this.#check(await this.invoke({ action: 'getSpecialFolders' })).value;
    return Object.fromEntries(Object.entries(v).map(([k, b]) => [k, this.#text(b)]));
  }
  async getFiles(path, pattern = '', recursive = false) {
    const a = this.#check(await this.invoke({ action: 'getFiles', path: this.#b64(path), pattern: this.#b64(pattern), flags: recursive ? 1 : 0 }));
    return a.files.map((b) => this.#text(b));
  }
  async saveUrl(url, fileName) { this.#check(await this.invoke({ action: 'saveUrl', url: this.#b64(url), fileName: this.#b64(fileName) })); return true; }
  async printRemotePdf({ url, printerName, password = '', range = '', paperSize, copies, landscape, fitToPage, duplex, tray }) {
    const request = { action: 'printRemotePDF', url: this.#b64(url), printerName: this.#b64(printerName), pwd: this.#b64(password), range: this.#b64(range) };
    Object.assign(request, Object.fromEntries(Object.entries({ paperSize, copies, landscape, fitToPage, duplex, tray }).filter(([, v]) => v !== undefined)));
    this.#check(await this.invoke(request));
    return true;
  }
  async mailTo({ to, cc, bcc, subject, body }) { this.#check(await this.invoke({ action: 'mailTo', to, cc, bcc, subject, body })); return true; }
  async printScreen(png) { this.#check(await this.invoke({ action: 'printScreen', img: base64Encode(toBytes(png)) })); return true; }
}

export const DialogType = Object.freeze({ OPEN: 2, SAVE: 3, FOLDER: 4 });
// Line movements of print.write(): lines fed after the text (1 to 9999) or
// before it (-1 to -9999, 0 a lone CR on both sides), a page break after
// (PAGE_AFTER) or before (PAGE_BEFORE), or the data alone (DATA_ONLY, the
// only one a PCL job accepts).
export const LineFeed = Object.freeze({ PAGE_AFTER: 10000, PAGE_BEFORE: -10000, DATA_ONLY: 32767 });
export const DOWNLOAD_ID = 0xffff;

export class FileSystemApi extends FamilyApi {
  constructor(worker) { super(worker, Family.FILE_SYSTEM); }
  // Trailing optional flags are sent only up to the last one given.
  static #flags(w, flags) {
    let last = flags.length - 1;
    while (last >= 0 && flags[last] === undefined) --last;
    for (let i = 0; i <= last; ++i) w.bool(flags[i]);
  }
  copy(source, destination, { move, askOverWrite } = {}) {
    return this.call(1, (w) => { w.string(source).string(destination); FileSystemApi.#flags(w, [move, askOverWrite]); }, response, askOverWrite ? noWait : {});
  }
  mkdir(path, { askOverWrite } = {}) { return this.call(6, (w) => { w.string(path); FileSystemApi.#flags(w, [askOverWrite]); }, response, askOverWrite ? noWait : {}); }
  rmdir(path, { askOverWrite, recursive } = {}) { return this.call(7, (w) => { w.string(path); FileSystemApi.#flags(w, [askOverWrite, recursive]); }, response, askOverWrite ? noWait : {}); }
  deleteFile(path, { askOverWrite } = {}) { return this.call(8, (w) => { w.string(path); FileSystemApi.#flags(w, [askOverWrite]); }, response, askOverWrite ? noWait : {}); }
  // { size, date: "YYYYMMDD", time: "HHMMSS00" } or false.
  fileInfo(path) { return this.call(9, (w) => w.string(path)); }
  closeTransfer(fileId) { return this.call(10, (w) => w.u16(fileId)); }
  getTmpDir() { return this.call(11, null); }
  makeTmpDir(prefix, number) { return this.call(12, (w) => w.string(prefix).u16(number)); }
  // The desktop's file dialog: { fileName, errorCode } with the chosen path
  // decoded (errorCode 1 chosen, -1 cancelled, -5 unknown type).
  fileDialog({ type = DialogType.OPEN, defExt = '', filters = '', defFilter = 1, defDir = '', fileNameSize = 260, fileName = '', title = '', flags = 0 } = {}) {
    return this.call(20, (w) => w.u16(type).string(defExt).string(filters).u32(defFilter).string(defDir).u32(fileNameSize).string(fileName).string(title).u32(flags),
      (p) => {
        const r = response(p);
        if (r === false) throw new QuorixError(ErrorCode.COMMAND_FAILED);
        return { errorCode: r.errorCode, fileName: r.fileName ? decodeText(base64Decode(r.fileName), this.worker.encoding) : '' };
      }, noWait);
  }
  listDirOpen(path, pattern = '*') { return this.call(30, (w) => w.string(path).string(pattern), (p) => { const r = response(p); return r ? r.fileId : 0; }); }
  listDirClose(id) { return this.call(31, (w) => w.u16(id)); }
  // The next entry with its name decoded and its size joined, or null.
  listDirNext(id) {
    return this.call(32, (w) => w.u16(id).u16(260), (p) => {
      const r = response(p);
      if (!r) return null;
      const name = decodeText(base64Decode(r.fileName), this.worker.encoding);
      return { name: name || r.fileName, createTime: r.createTime, lastAccTime: r.lastAccTime, lastModTime: r.lastModTime, size: r.fileSizeHigh * 2 ** 32 + r.fileSizeLow };
    });
  }
  // Every entry of a folder that matches the pattern.
  async listDir(path, pattern = '*') {
    const id = await this.listDirOpen(path, pattern);
    if (!id) throw new QuorixError(ErrorCode.COMMAND_FAILED, `Impossibile leggere la cartella ${path}`);
    const entries = [];
    try {
      for (let e = await this.listDirNext(id); e; e = await this.listDirNext(id)) entries.push(e);
    } finally {
      await this.listDirClose(id);
    }
    return entries;
  }
  // Block transfer, local file to page: { fileId, file_size, block_num }.
  uploadStart(path, blockSize = 8000, deleteSource) {
    return this.call(2, (w) => { w.string(path).u16(blockSize); if (deleteSource !== undefined) w.bool(deleteSource); }, json);
  }
  uploadBlock(fileId, block) { return this.call(3, (w) => w.u16(fileId).u16(block), (p) => p); }
  // Reads a whole local file block by block; onProgress({ loaded, total }).
  async upload(path, { blockSize = 8000, deleteSource, onProgress, window = 4 } = {}) {
    if (blockSize < 1 || blockSize > 0xffff) throw new RangeError('block size must be 1 to 65535');
    const start = await this.uploadStart(path, blockSize, deleteSource);
    if (!start.fileId) throw new QuorixError(ErrorCode.COMMAND_FAILED, `Impossibile leggere il file ${path}`);
    const total = start.file_size;
    // An empty file has no last block to end the transfer: close it.
    if (start.block_num === 0) {
      await this.closeTransfer(start.fileId);
      return new Uint8Array(0);
    }
    const out = new Uint8Array(total);
    let loaded = 0;
    onProgress?.({ loaded, total });
    // A few block requests in flight: the agent answers them in order.
    const inFlight = [];
    let next = 1;
    const ask = () => { const n = next++; inFlight.push(this.uploadBlock(start.fileId, n).then((b) => [n, b])); };
    while (next <= start.block_num && inFlight.length < window) ask();
    while (inFlight.length) {
      const [n, bytes] = await inFlight.shift();
      const expected = n < start.block_num ? blockSize : total - (start.block_num - 1) * blockSize;
      if (bytes.length !== expected) {
        await Promise.allSettled(inFlight);
        await this.closeTransfer(start.fileId).catch(() => {});
        throw new QuorixError(ErrorCode.COMMAND_FAILED, `Blocco ${n} di ${path} non ricevuto`);
      }
      out.set(bytes, (n - 1) * blockSize);
      loaded += bytes.length;
      onProgress?.({ loaded, total });
      if (next <= start.block_num) ask();
    }
    return out;
  }
  downloadStart(path, size, blockCount) { return this.call(4, (w) => w.string(path).u32(size).u16(blockCount)); }
  downloadBlock(bytes, options) { return this.call(5, (w) => w.buffer(bytes), response, options); }
  // Writes bytes to a local file block by block (the agent keeps "<path>.part"
  // until the last block). Instruction files (".webcopy.info",
  // ".webpost.info") make the agent transfer by itself after the last block;
  // its progress frames arrive as onTransfer({ kind, current, total }).
  async download(path, data, { blockSize, onProgress, onTransfer, window = 4, lastBlockTimeoutMs = 0 } = {}) {
    const bytes = data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : toBytes(data);
    const size = bytes.length;
    const block = blockSize ?? Math.max(32768, Math.ceil(size / 0xffff));
    if (block < 1 || block > 0xffff) throw new RangeError('block size must be 1 to 65535');
    const count = Math.ceil(size / block);
    if (count > 0xffff) throw new RangeError('too many blocks for one transfer');
    if (!(await this.downloadStart(path, size, count))) {
      throw new QuorixError(ErrorCode.COMMAND_FAILED, `Impossibile scrivere il file ${path}`);
    }
    let loaded = 0;
    onProgress?.({ loaded, total: size });
    const inFlight = [];
    let next = 0;
    const send = () => {
      const n = next++;
      const piece = bytes.subarray(n * block, Math.min(size, (n + 1) * block));
      const last = n === count - 1;
      inFlight.push(this.downloadBlock(piece, last ? { timeoutMs: lastBlockTimeoutMs, onProgress: onTransfer } : {}).then((ok) => [ok, piece.length]));
    };
    while (next < count && inFlight.length < window) send();
    while (inFlight.length) {
      const [ok, length] = await inFlight.shift();
      if (!ok) {
        await Promise.allSettled(inFlight);
        // The agent would keep the part file open until the session ends.
        await this.closeTransfer(DOWNLOAD_ID).catch(() => {});
        throw new QuorixError(ErrorCode.COMMAND_FAILED, `Scrittura di ${path} non riuscita`);
      }
      loaded += length;
      onProgress?.({ loaded, total: size });
      if (next < count) send();
    }
    return true;
  }
  // The body of a URL fetched by the agent (Uint8Array), or null on failure.
  getUrl(url, { onTransfer } = {}) {
    return this.call(14, (w) => w.string(url), (p) => {
      if (p.length === 0 || p[0] === 0) return null;
      const r = new FrameReader(p.subarray(1));
      const n = r.u32();
      // Linux sends a large string (length + 1, zero byte), Windows a large buffer.
      return r.remaining === n && n > 0 && p[p.length - 1] === 0 && this.worker.session.platform !== 'WIN'
        ? r.bytesOf(n).subarray(0, n - 1)
        : r.bytesOf(Math.min(n, r.remaining));
    }, { timeoutMs: 0, onProgress: onTransfer });
  }
  // The agent downloads url (of size bytes) to destination by itself.
  async webCopy({ url, size, destination, instructionFolder, onTransfer }) {
    const text = `${url}\n${size}\n${destination}\n`;
    return this.#instruction('webcopy', text, instructionFolder, onTransfer);
  }
  // The agent uploads localPath to the server (uploadUrl), then confirms it
  // at confirmUrl with the ticket the server minted.
  async webPost({ uploadUrl, confirmUrl, checksumToken, sessionId, localPath, serverPath, instructionFolder, onTransfer }) {
    const text = [uploadUrl, confirmUrl, checksumToken, sessionId, localPath, serverPath].join("\n") + "\n";
    return this.#instruction('webpost', text, instructionFolder, onTransfer);
  }
  async #instruction(kind, text, folder, onTransfer) {
    const dir = folder ?? (await this.getTmpDir());
    if (!dir) throw new QuorixError(ErrorCode.COMMAND_FAILED, 'Cartella temporanea non disponibile');
    const path = `${dir}/quorix-${makeClientKey(16)}.${kind}.info`;
    return this.download(path, utf8Encoder.encode(text), { onTransfer, lastBlockTimeoutMs: 0 });
  }
}

export class PrintApi extends FamilyApi {
  constructor(worker) { super(worker, Family.PRINT); }
  // The printer descriptions (the agent's object, as it is).
  getPrinters() { return this.call(1, null, json); }
  // Opens a job: { fileId } or { errCode }.
  open(raw = false) { return this.call(2, (w) => w.bool(raw)); }
  close(fileId, type = 0) { return this.call(3, (w) => w.u16(fileId).u8(type)); }
  // Writes one line (or raw bytes) then lineFeed line feeds.
  write(fileId, text, lineFeed = 1) {
    return this.call(4, (w) => {
      const b = typeof text === 'string' ? encodeText(text, this.worker.encoding) : toBytes(text);
      const withZero = new Uint8Array(b.length + 1);
      withZero.set(b);
      w.u16(fileId).i16(lineFeed).buffer(withZero);
    });
  }
  getMargins() { return this.call(5, null); }
  setMargins({ top, bottom, left, right, unitType }) { return this.call(6, (w) => w.i32(top).i32(bottom).i32(left).i32(right).u16(unitType)); }
  getPageLayout() { return this.call(7, null); }
  graphDraw({ type, startX, startY, endX, endY, unitType }) { return this.call(9, (w) => w.u16(type).u32(startX).u32(startY).u32(endX).u32(endY).u16(unitType)); }
  graphBrush(style, color) { return this.call(10, (w) => w.u16(style).u32(color)); }
  graphPen(style, width, color) { return this.call(11, (w) => w.u16(style).u16(width).u32(color)); }
  moveToPos(startX, startY, unitType, shape) { return this.call(13, (w) => w.u32(startX).u32(startY).u16(unitType).u16(shape)); }
  setTextColor(rgb) { return this.call(14, (w) => w.u32(rgb)); }
  setFont(fontName, fontSize, bold = false, italic = false) { return this.call(15, (w) => w.string(fontName).u32(fontSize).u8(bold ? 1 : 0).u8(italic ? 1 : 0)); }
  setStdFont(stdFont) { return this.call(16, (w) => w.u8(stdFont)); }
  setPageLines(lines) { return this.call(17, (w) => w.u32(lines)); }
  setPrinter({ printerName = '', copies = 1, orientation = 0, printQuality = 0, duplex = 0, collate = 0, paperSize = 0, source = 0, color = 0, title = '' }) {
    return this.call(18, (w) => w.largeString(printerName).i16(copies).i16(orientation).i16(printQuality).i16(duplex).i16(collate).i16(paperSize).i16(source).i16(color).largeString(title));
  }
  winSetup(flag = 0) { return this.call(19, (w) => w.u8(flag), response, noWait); }
  setJob(jobId) { return this.call(20, (w) => w.u32(jobId)); }
  getSpoolError() { return this.call(21, null); }
  getJobStatus(fileId) { return this.call(22, (w) => w.u16(fileId)); }
  // { trays, trayNames, papers } of a printer.
  getMedia(printerName, printerPort = '') { return this.call(23, (w) => w.string(printerName).string(printerPort)); }
  getPrinterStatus(printerName) { return this.call(24, (w) => w.string(printerName)); }
  static #pdfOptions(w, o, defaultTray) {
    w.i32(o.paperSize ?? -1).i32(o.copies ?? 1).i32(o.landscape ?? -1).i32(o.fitToPage ?? 1).i32(o.duplex ?? 0)
      .string(o.range ?? '').i32(o.tray ?? defaultTray).string(o.password ?? '');
  }
  // Prints PDF bytes (carried unchanged).
  printPdf(printerName, pdf, options = {}) {
    return this.call(26, (w) => { w.string(printerName).largeString(toBytes(pdf)); PrintApi.#pdfOptions(w, options, -1); }, response, { timeoutMs: 120000 });
  }
  setJobStatus(printerName, jobId, status) { return this.call(27, (w) => w.string(printerName).u32(jobId).u32(status)); }
  getCapabilities() { return this.call(28, null); }
  setColumns({ column, start, indent = 0, separation = 0, fontName = '', fontSize = 0, bold = false, italic = false, units = 1, alignment = 0, transparent = false }) {
    return this.call(29, (w) => w.u32(column).u32(start).u32(indent).u32(separation).string(fontName).u32(fontSize).u8(bold ? 1 : 0).u8(italic ? 1 : 0).u8(units).u8(alignment).bool(transparent));
  }
  setDataColumn(position) { return this.call(30, (w) => w.u32(position)); }
  clearColumns() { return this.call(31, null); }
  clearDataColumns() { return this.call(32, null); }
  advance(fileId, lineFeed) { return this.call(33, (w) => w.u16(fileId).i16(lineFeed)); }
  printLocalPdf(printerName, pdfFileName, options = {}) {
    return this.call(34, (w) => { w.string(printerName).string(pdfFileName); PrintApi.#pdfOptions(w, options, 0); }, response, { timeoutMs: 120000 });
  }
  // A short list of the printers (array).
  enumPrinters() { return this.call(35, null, json); }
  // One printer's description ("" for the default printer), or false.
  getInfo(printerName = '') { return this.call(36, (w) => w.string(printerName), json); }
  reset(keepOpenJob = false) { return this.call(99, (w) => w.bool(keepOpenJob)); }
  // A whole line-printer job: chooses the printer, writes each line ending
  // in CR LF, submits. The lines carry their own CR LF and go with the line
  // feed that writes the data only (32767): a PCL job (raw false) refuses
  // every line movement, and the agent writes nothing for an empty line.
  // The writes are sent at once; the worker runs them in order.
  async printLines(printerName, lines, { raw = false, title = 'Quorix', copies = 1, paperSize = 0 } = {}) {
    if (!(await this.setPrinter({ printerName, copies, paperSize, title }))) {
      throw new QuorixError(ErrorCode.COMMAND_FAILED, `Stampante ${printerName} non disponibile`);
    }
    const opened = await this.open(raw);
    if (!opened || !opened.fileId) throw new QuorixError(ErrorCode.COMMAND_FAILED, 'Impossibile aprire il lavoro di stampa', { errCode: opened?.errCode });
    const written = await Promise.all(lines.map((line) => this.write(opened.fileId, `${line}\r\n`, LineFeed.DATA_ONLY)));
    const failed = written.indexOf(false);
    if (failed >= 0) {
      // Half an invoice is not printed: the reset drops the job (with any
      // other job open on this worker).
      await this.reset(false);
      throw new QuorixError(ErrorCode.COMMAND_FAILED, `Scrittura della riga ${failed + 1} non riuscita`);
    }
    return this.close(opened.fileId, 0);
  }
}

// ---------------------------------------------------------------------------
// Workers and the session
// ---------------------------------------------------------------------------

// One agent worker: a queue of requests answered strictly in order. Only the
// request at the head of the queue runs its time-out (a long command before
// it must not make it expire), and progress frames belong to that request.
export class QuorixWorker {
  constructor(session, id) {
    this.session = session;
    this.id = id;
    this.encoding = 'latin1';
    this.queue = [];
    this.encodingPromise = null;
    this.print = new PrintApi(this);
    this.files = new FileSystemApi(this);
    this.exec = new ExecApi(this);
    this.clipboard = new ClipboardApi(this);
    this.info = new InfoApi(this);
    this.companion = new CompanionApi(this);
    this.invoke = new InvokeApi(this);
  }
  forgetEncoding() {
    this.encoding = 'latin1';
    this.encodingPromise = null;
  }
  async #ensureEncoding() {
    if (this.session.options.encoding !== 'utf8') return;
    if (!this.encodingPromise) {
      this.encodingPromise = this.send(Family.INFO, 0, (w) => w.string('utf8'), response, {}).then((ok) => {
        if (ok) this.encoding = 'utf8';
      });
    }
    await this.encodingPromise;
  }
  // Sends one command; fields(writer) appends its fields; decode(payload)
  // gives the result. options: timeoutMs (0: wait as long as it takes),
  // onProgress(progress frame).
  async request(family, command, fields, decode, options = {}) {
    if (!(family === Family.INFO && command === 0)) await this.#ensureEncoding();
    return this.send(family, command, fields, decode, options);
  }
  send(family, command, fields, decode, options) {
    const writer = new FrameWriter(this.encoding);
    if (fields) fields(writer);
    return new Promise((resolve, reject) => {
      const requestId = this.session.nextRequestId();
      const entry = {
        requestId, decode, resolve, reject, timer: null,
        timeoutMs: options.timeoutMs ?? this.session.options.requestTimeoutMs,
        onProgress: options.onProgress,
      };
      this.queue.push(entry);
      this.session.sendFrame(buildRequestFrame({ protocol: this.session.protocol, workerId: this.id, requestId, family, command, body: writer.toBytes() }));
      if (this.queue.length === 1) this.#arm();
    });
  }
  #arm() {
    const head = this.queue[0];
    if (!head) return;
    clearTimeout(head.timer);
    if (head.timeoutMs > 0) {
      head.timer = setTimeout(() => {
        this.queue.shift();
        head.reject(new QuorixError(ErrorCode.TIMED_OUT));
        this.#arm();
      }, head.timeoutMs);
    }
  }
  onAnswer(frame) {
    const index = this.queue.findIndex((e) => e.requestId === frame.requestId);
    if (index < 0) return;  // its time-out already expired
    const [entry] = this.queue.splice(index, 1);
    clearTimeout(entry.timer);
    if (index === 0) this.#arm();
    const refused = refusedCapability(frame.payload);
    if (refused !== null) {
      entry.reject(new NotAllowedError(refused));
      return;
    }
    try {
      entry.resolve(entry.decode(frame.payload));
    } catch (error) {
      entry.reject(error);
    }
  }
  onProgress(frame) {
    const head = this.queue[0];
    if (!head) return;
    this.#arm();  // a transfer that reports is alive
    head.onProgress?.({ kind: frame.kind, current: frame.current, total: frame.total });
  }
  failAll(error) {
    for (const entry of this.queue.splice(0)) {
      clearTimeout(entry.timer);
      entry.reject(error);
    }
  }
}

export class QuorixSession {
  // socket: an open WebSocket whose greeting was read; protocol 0 or 1.
  constructor(socket, { greeting, protocol, port, url }, options = {}) {
    this.socket = socket;
    this.greeting = greeting;
    this.version = greeting.version;
    this.platform = greeting.platform;
    this.protocol = protocol;
    this.port = port;
    this.url = url;
    this.options = { ...Defaults, ...options };
    this.workers = new Map();
    this.requestId = 0;
    this.closed = false;
    this.onclose = null;
    socket.binaryType = 'arraybuffer';
    socket.onmessage = (event) => this.#onMessage(event);
    socket.onclose = () => this.#onClosed();
    socket.onerror = () => {};
    const main = this.worker(protocol === 1 ? 1 : 0);
    Object.assign(this, { print: main.print, files: main.files, exec: main.exec, clipboard: main.clipboard, info: main.info, companion: main.companion, invoke: main.invoke });
  }
  // A worker of its own (protocol 1): its commands run beside the others'.
  worker(id) {
    if (this.protocol !== 1 && id !== 0) throw new QuorixError(ErrorCode.PROTOCOL, 'Il protocollo 0 ha un solo worker');
    if (id < 0 || id > 0xffff) throw new RangeError('worker id must be 0 to 65535');
    if (!this.workers.has(id)) this.workers.set(id, new QuorixWorker(this, id));
    return this.workers.get(id);
  }
  nextRequestId() {
    this.requestId = (this.requestId % 0xfffe) + 1;
    return this.requestId;
  }
  sendFrame(bytes) {
    if (this.closed) throw new QuorixError(ErrorCode.CONNECTION_CLOSED);
    this.socket.send(bytes);
  }
  #onMessage(event) {
    if (typeof event.data === 'string') return;
    let frame;
    try {
      frame = parseIncomingFrame(new Uint8Array(event.data), this.protocol);
    } catch {
      return;
    }
    const worker = this.workers.get(frame.workerId);
    if (!worker) return;
    if (frame.type === 'progress') worker.onProgress(frame);
    else worker.onAnswer(frame);
  }
  #onClosed() {
    if (this.closed) return;
    this.closed = true;
    const error = new QuorixError(ErrorCode.CONNECTION_CLOSED);
    for (const w of this.workers.values()) w.failAll(error);
    this.onclose?.();
  }
  close() {
    this.socket.close();
    this.#onClosed();
  }
}

// ---------------------------------------------------------------------------
// The browser around the library: probes, permission, sockets
// ---------------------------------------------------------------------------

let jsonpCounter = 0;

// What the library needs from its environment; tests pass their own.
export function browserEnvironment() {
  return {
    // JSONP: resolves to the object the callback received, rejects on a
    // script error (a refused connection, an untrusted certificate...).
    jsonp(url) {
      return new Promise((resolve, reject) => {
        const name = `__quorixDiscovery${Date.now().toString(36)}${++jsonpCounter}`;
        const script = document.createElement('script');
        const done = () => { delete globalThis[name]; script.remove(); };
        globalThis[name] = (data) => { done(); resolve(data); };
        script.onerror = () => { done(); reject(new Error('script error')); };
        script.src = `${url}${url.includes('?') ? '&' : '?'}jsoncallback=${name}`;
        document.head.appendChild(script);
      });
    },
    async fetchText(url) {
      const r = await fetch(url, { cache: 'no-store' });
      return r.text();
    },
    openSocket(url) {
      return new WebSocket(url);
    },
    // 'granted' | 'denied' | 'prompt' | 'unknown', and a way to watch it.
    async permission() {
      const query = globalThis.navigator?.permissions?.query;
      if (!query) return { state: 'unknown' };
      for (const name of ['loopback-network', 'local-network-access']) {
        try {
          const status = await navigator.permissions.query({ name });
          // The alias reports "prompt" even when loopback was granted: only
          // its "denied" is taken.
          if (name === 'local-network-access' && status.state !== 'denied') return { state: 'unknown' };
          return { state: status.state, status };
        } catch {
          // not known to this browser: try the next name
        }
      }
      return { state: 'unknown' };
    },
  };
}

function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Runs one probe of the agent. While the browser's permission question may
// be open the probe stays pending without an error: then the page is told
// to click Allow and the probe is awaited as long as the question stays; a
// probe that hangs with the permission settled fails after probeTimeoutMs.
async function guardedProbe(env, options, probe) {
  const attempt = probe();
  attempt.catch(() => {});
  const graceMs = options.promptGraceMs ?? Defaults.promptGraceMs;
  const first = await Promise.race([attempt.then(() => 'settled', () => 'settled'), delay(graceMs).then(() => 'slow')]);
  if (first === 'settled') return attempt;
  const { state, status } = await env.permission();
  if (state === 'prompt') {
    options.onStatus?.({ state: 'permission-prompt', advice: Advice.PERMISSION_PROMPT });
    const denied = new Promise((_, reject) => {
      if (!status) return;
      status.addEventListener?.('change', () => {
        if (status.state === 'denied') reject(new QuorixError(ErrorCode.LOCAL_NETWORK_DENIED));
        else options.onStatus?.({ state: 'permission-' + status.state });
      });
    });
    return Promise.race([attempt, denied]);
  }
  const rest = Math.max(0, (options.probeTimeoutMs ?? Defaults.probeTimeoutMs) - graceMs);
  return Promise.race([attempt, delay(rest).then(() => { throw new QuorixError(ErrorCode.TIMED_OUT); })]);
}

async function pingOk(env, options, url) {
  try {
    return (await guardedProbe(env, options, () => env.fetchText(url))) === 'pong';
  } catch (error) {
    if (error?.code === ErrorCode.LOCAL_NETWORK_DENIED) throw error;
    return false;
  }
}

function portsFrom(start, count) {
  return Array.from({ length: count }, (_, i) => start + i).filter((p) => p <= 65534);
}

// Opens a WebSocket and reads the agent's greeting.
function openAgentSocket(env, url, timeoutMs) {
  return new Promise((resolve, reject) => {
    let socket;
    try {
      socket = env.openSocket(url);
    } catch (error) {
      reject(error);
      return;
    }
    const timer = timeoutMs > 0 ? setTimeout(() => { socket.close(); reject(new QuorixError(ErrorCode.TIMED_OUT)); }, timeoutMs) : null;
    socket.onmessage = (event) => {
      clearTimeout(timer);
      let greeting;
      try {
        greeting = JSON.parse(event.data);
      } catch {
        socket.close();
        reject(new QuorixError(ErrorCode.PROTOCOL, 'Saluto di Quorix non valido'));
        return;
      }
      socket.onmessage = null;
      resolve({ socket, greeting });
    };
    socket.onerror = () => {};
    socket.onclose = (event) => {
      clearTimeout(timer);
      reject(new QuorixError(ErrorCode.CONNECTION_CLOSED, `WebSocket chiuso (${event?.code ?? ''})`));
    };
  });
}

// Finds the agent of this desktop session: discovery by JSONP on the TLS
// port, then a WebSocket on the port it names. A failed discovery does not
// stop a WebSocket attempt on the configured port, and then every TLS port
// of the range is tried by /ping. Resolves to { port, version, via }.
export async function discover(options = {}) {
  const o = { ...Defaults, ...options };
  const env = o.environment ?? browserEnvironment();
  const base = `https://${o.host}`;
  o.onStatus?.({ state: 'discovering' });
  try {
    const data = await guardedProbe(env, o, () => env.jsonp(`${base}:${o.tlsPort}${Words.discoveryPath}`));
    if (data?.Quorix?.port) return { port: data.Quorix.port, version: data.Quorix.version, via: 'discovery' };
  } catch (error) {
    if (error?.code === ErrorCode.LOCAL_NETWORK_DENIED) throw error;
  }
  if (o.scan === false) return null;
  for (const port of portsFrom(o.tlsPort, o.portRange)) {
    if (await pingOk(env, o, `${base}:${port}${Words.pingPath}`)) return { port, via: port === o.tlsPort ? 'ping' : 'scan' };
  }
  return null;
}

// Why the agent could not be reached: the permission state tells a denied
// browser permission apart; a plain port that answers while the TLS port
// does not means the certificate is not trusted.
async function classifyUnreachable(env, o) {
  let plainPort = null;
  for (const port of portsFrom(o.plainPort, o.portRange)) {
    if (await pingOk(env, o, `http://${o.host}:${port}${Words.pingPath}`)) {
      plainPort = port;
      break;
    }
  }
  const { state } = await env.permission();
  if (state === 'denied') return { code: ErrorCode.LOCAL_NETWORK_DENIED, permission: state, plainPort };
  if (plainPort !== null) return { code: ErrorCode.CERTIFICATE_NOT_TRUSTED, permission: state, plainPort };
  return { code: ErrorCode.AGENT_NOT_FOUND, permission: state, plainPort };
}

async function readTokens(o) {
  if (o.tokens) return typeof o.tokens === 'function' ? o.tokens() : o.tokens;
  if (o.keys) return buildOpening({ ...o.keys, identity: o.identity, version: o.protocol });
  throw new TypeError('connect() needs tokens (from the page\'s server) or keys');
}

// The opening with the capabilities the page asks for; without the option the
// page asks for none in particular, which the agent takes as all of them.
function withCapabilities(tokens, capabilities) {
  if (capabilities === undefined || capabilities === null) return tokens;
  if (!Array.isArray(capabilities)) throw new TypeError('capabilities must be an array of names');
  return { ...tokens, opening: `${tokens.opening},${capabilitiesToken(capabilities)}` };
}

// Opens the session on an open socket: the opening message, the challenge,
// and the replies (WAITING while the desktop user is asked, then OK or KO).
export function openSession(socket, { clientKey, opening }, o = {}) {
  return new Promise((resolve, reject) => {
    let stage = 'challenge';
    let waited = false;
    const challengeMs = o.challengeTimeoutMs ?? Defaults.challengeTimeoutMs;
    let timer = setTimeout(() => fail(new QuorixError(ErrorCode.TOKENS_REJECTED)), challengeMs);
    const fail = (error) => {
      clearTimeout(timer);
      socket.onmessage = null;
      socket.onclose = null;
      try { socket.close(); } catch { /* already closed */ }
      reject(error);
    };
    socket.onclose = () => fail(new QuorixError(ErrorCode.CONNECTION_CLOSED));
    socket.onmessage = (event) => {
      if (typeof event.data !== 'string') return;
      if (stage === 'challenge') {
        clearTimeout(timer);
        let answer;
        try {
          answer = answerChallenge(clientKey, event.data);
        } catch (error) {
          fail(error);
          return;
        }
        stage = 'reply';
        // The reply may take as long as the desktop question: only the time
        // before WAITING is limited.
        timer = setTimeout(() => fail(new QuorixError(ErrorCode.TIMED_OUT)), challengeMs);
        socket.send(answer);
        return;
      }
      if (event.data === Words.waiting) {
        clearTimeout(timer);
        waited = true;
        o.onStatus?.({ state: 'waiting-confirmation', advice: Advice.WAITING_CONFIRMATION });
        return;
      }
      clearTimeout(timer);
      socket.onmessage = null;
      socket.onclose = null;
      if (event.data === Words.accepted) resolve({ waited });
      else if (event.data === Words.refused) {
        try { socket.close(); } catch { /* already closed */ }
        reject(new QuorixError(waited ? ErrorCode.REFUSED_BY_USER : ErrorCode.NOT_PAIRED));
      } else fail(new QuorixError(ErrorCode.PROTOCOL, `Risposta inattesa: ${event.data}`));
    };
    socket.send(opening);
  });
}

// Discovers the agent, opens the WebSocket and the session. options:
// tokens (object or async function giving { clientKey, opening }, minted by
// the page's server) or keys { identifiedKey | anonymousKey } with identity;
// host, tlsPort, plainPort, portRange, protocol (0 or 1), encoding,
// requestTimeoutMs, onStatus({ state, advice }), plainFallback (use ws:// on
// the plain port when the certificate is not trusted), environment,
// capabilities (the Capability names the page needs, asked of the user when
// the site is paired; absent: all of them, as older pages).
export async function connect(options = {}) {
  const o = { ...Defaults, ...options };
  const env = o.environment ?? browserEnvironment();
  const trySocket = async (url) => {
    try {
      return await guardedProbe(env, o, () => openAgentSocket(env, url, 0));
    } catch (error) {
      if (error?.code === ErrorCode.LOCAL_NETWORK_DENIED) throw error;
      return null;
    }
  };
  o.onStatus?.({ state: 'discovering' });
  let port = null;
  let opened = null;
  const tried = new Set();
  const attempt = async (p, scheme = 'wss') => {
    tried.add(p);
    const url = `${scheme}://${o.host}:${p}/`;
    opened = await trySocket(url);
    if (opened) {
      port = p;
      opened.url = url;
    }
  };
  const found = await discover({ ...o, environment: env, scan: false });
  if (found) await attempt(found.port);
  // A browser may refuse discovery and fetch yet allow the WebSocket.
  if (!opened && !tried.has(o.tlsPort)) await attempt(o.tlsPort);
  if (!opened) {
    for (const p of portsFrom(o.tlsPort, o.portRange)) {
      if (tried.has(p)) continue;
      if (await pingOk(env, o, `https://${o.host}:${p}${Words.pingPath}`)) {
        await attempt(p);
        if (opened) break;
      }
    }
  }
  if (!opened) {
    const why = await classifyUnreachable(env, o);
    if (why.code === ErrorCode.CERTIFICATE_NOT_TRUSTED && o.plainFallback) {
      // The plain port it called, not the TLS port discovery names.
      await attempt(why.plainPort, 'ws');
    }
    if (!opened) throw new QuorixError(why.code, undefined, { permission: why.permission, plainPort: why.plainPort });
  }
  o.onStatus?.({ state: 'connecting', port });
  const tokens = withCapabilities(await readTokens(o), o.capabilities);
  await openSession(opened.socket, tokens, o);
  const session = new QuorixSession(opened.socket, { greeting: opened.greeting, protocol: o.protocol, port, url: opened.url }, o);
  o.onStatus?.({ state: 'open', port, version: opened.greeting.version });
  return session;
}

// Reports which step fails for this browser, in order: permission, the TLS
// port, the plain port, the port ranges, discovery, the WebSocket, and (with
// tokens or keys) the session. Resolves to { ok, code, advice, steps, ... }.
export async function diagnose(options = {}) {
  const o = { ...Defaults, ...options };
  const env = o.environment ?? browserEnvironment();
  const steps = [];
  const step = (name, ok, detail) => steps.push({ step: name, ok, detail });
  const report = (code, extra = {}) => ({ ok: code === 'OK' || code === 'AGENT_MOVED', code, advice: Advice[code], steps, ...extra });
  const before = await env.permission();
  step('permission', before.state !== 'denied', before.state);
  if (before.state === 'denied') return report(ErrorCode.LOCAL_NETWORK_DENIED, { permission: before.state });
  let tlsPort = null;
  try {
    for (const port of portsFrom(o.tlsPort, o.portRange)) {
      const ok = await pingOk(env, o, `https://${o.host}:${port}${Words.pingPath}`);
      step(`tls-ping:${port}`, ok);
      if (ok) {
        tlsPort = port;
        break;
      }
    }
    if (tlsPort === null) {
      const why = await classifyUnreachable(env, o);
      step('plain-ping', why.plainPort !== null, why.plainPort);
      return report(why.code, { permission: why.permission, plainPort: why.plainPort });
    }
  } catch (error) {
    if (error?.code === ErrorCode.LOCAL_NETWORK_DENIED) return report(error.code, { permission: 'denied' });
    throw error;
  }
  let port = tlsPort;
  try {
    const data = await guardedProbe(env, o, () => env.jsonp(`https://${o.host}:${tlsPort}${Words.discoveryPath}`));
    step('discovery', true, data?.Quorix);
    if (data?.Quorix?.port) port = data.Quorix.port;
  } catch {
    step('discovery', false);
  }
  let opened;
  try {
    opened = await openAgentSocket(env, `wss://${o.host}:${port}/`, o.probeTimeoutMs);
    step('websocket', true, opened.greeting);
  } catch (error) {
    step('websocket', false, error.message);
    return report(ErrorCode.CERTIFICATE_NOT_TRUSTED, { port });
  }
  const extra = { port, version: opened.greeting.version, platform: opened.greeting.platform };
  if (!o.tokens && !o.keys) {
    opened.socket.close();
    return report(port === o.tlsPort ? 'OK' : 'AGENT_MOVED', extra);
  }
  try {
    await openSession(opened.socket, withCapabilities(await readTokens(o), o.capabilities), o);
    step('session', true);
  } catch (error) {
    step('session', false, error.code);
    return report(error.code ?? ErrorCode.PROTOCOL, extra);
  }
  opened.socket.close();
  return report(port === o.tlsPort ? 'OK' : 'AGENT_MOVED', extra);
}
