// Type declarations of the Quorix page library (quorix.js).

export declare const Words: Readonly<{
  discoveryPath: '/discovery';
  certificateAcceptedPath: '/certcheck';
  pingPath: '/ping';
  checkWord: 'QRX1';
  versionPrefix: 'ver=';
  identityPrefix: 'idt=';
  challengePrefix: 'QRXCHAL:';
  waiting: 'WAITING';
  accepted: 'OK';
  refused: 'KO';
}>;

export declare const Family: Readonly<{
  PRINT: 1; FILE_SYSTEM: 2; EXEC: 4; CLIPBOARD: 6; COMPANION: 100; INFO: 111; INVOKE: 120;
}>;

export interface AgentOptions {
  /** Where the agent listens: only "127.0.0.1" or "localhost" reach it from a page. */
  host?: string;
  /** The agent's configured TLS port (default 8444). */
  tlsPort?: number;
  /** The agent's configured plain port (default 8081). */
  plainPort?: number;
  /** How many ports from each configured one are scanned (default 21). */
  portRange?: number;
  /** A probe still pending after this long while the browser may be asking for permission reports "permission-prompt" (default 1500). */
  promptGraceMs?: number;
  /** A probe pending this long with the permission settled counts as failed (default 5000). */
  probeTimeoutMs?: number;
  /** Progress of discovery and session opening, with advice to show the user. */
  onStatus?: (status: Status) => void;
  /** The browser seams (tests pass their own). */
  environment?: Environment;
}

export type StatusState =
  | 'discovering' | 'permission-prompt' | 'permission-granted' | 'permission-denied'
  | 'connecting' | 'waiting-confirmation' | 'open';

export interface Status {
  state: StatusState | string;
  advice?: string;
  port?: number;
  version?: string;
}

/** What the page's server hands the page: the opening message it minted and the client key it chose. */
export interface SessionTokens {
  clientKey: string;
  opening: string;
}

export interface Identity {
  pid: string;
  servername: string;
  username?: string;
  loginname?: string;
}

export interface OpeningKeys {
  clientKey?: string;
  identifiedKey?: string;
  anonymousKey?: string;
  identity?: Identity;
  version?: 0 | 1;
}

export interface ConnectOptions extends AgentOptions {
  /** Tokens from the page's server (the normal way), or a function that fetches them. */
  tokens?: SessionTokens | (() => Promise<SessionTokens>);
  /** Keys in page code: for tests and development only. */
  keys?: Omit<OpeningKeys, 'identity' | 'version'>;
  identity?: Identity;
  /** Protocol 1 (default) gives each worker id its own agent thread. */
  protocol?: 0 | 1;
  /** "utf8" (default): every worker switches its session to UTF-8 first. */
  encoding?: 'utf8' | 'none';
  /** Time limit of a command that has reached the head of its worker's queue (default 30000). */
  requestTimeoutMs?: number;
  /** Seconds before a silent agent is taken to have refused the tokens (default 10000 ms). */
  challengeTimeoutMs?: number;
  /** When the certificate is not trusted, use ws:// on the plain port that answered. */
  plainFallback?: boolean;
  /**
   * What the page needs on this computer; the user is asked for exactly these
   * when pairing the site. Absent: all of them (the behaviour of older pages).
   * A command needing one that was not granted asks the user once, then fails
   * with NotAllowedError.
   */
  capabilities?: CapabilityName[];
}

export declare const Capability: Readonly<{
  PRINTING: 'printing';
  FILES: 'files';
  PROGRAMS: 'programs';
  CLIPBOARD: 'clipboard';
  NETWORK: 'network';
}>;
export type CapabilityName = (typeof Capability)[keyof typeof Capability];

export interface Environment {
  jsonp(url: string): Promise<any>;
  fetchText(url: string): Promise<string>;
  openSocket(url: string): WebSocket;
  permission(): Promise<{ state: 'granted' | 'denied' | 'prompt' | 'unknown'; status?: PermissionStatus }>;
}

export declare const ErrorCode: Readonly<{
  AGENT_NOT_FOUND: 'AGENT_NOT_FOUND';
  CERTIFICATE_NOT_TRUSTED: 'CERTIFICATE_NOT_TRUSTED';
  LOCAL_NETWORK_DENIED: 'LOCAL_NETWORK_DENIED';
  REFUSED_BY_USER: 'REFUSED_BY_USER';
  NOT_PAIRED: 'NOT_PAIRED';
  TOKENS_REJECTED: 'TOKENS_REJECTED';
  TIMED_OUT: 'TIMED_OUT';
  CONNECTION_CLOSED: 'CONNECTION_CLOSED';
  NOT_ALLOWED: 'NOT_ALLOWED';
  COMMAND_FAILED: 'COMMAND_FAILED';
  PROTOCOL: 'PROTOCOL';
}>;
export type ErrorCodeName = keyof typeof ErrorCode;

/** Italian advice for the user, per error code (and PERMISSION_PROMPT, WAITING_CONFIRMATION, AGENT_MOVED, OK). */
export declare const Advice: Readonly<Record<string, string>>;

export declare class QuorixError extends Error {
  readonly code: ErrorCodeName;
  readonly advice: string;
  readonly permission?: string;
  readonly plainPort?: number | null;
}

/** A command refused because the site lacks a capability; message "not allowed on this computer: <capability>". */
export declare class NotAllowedError extends QuorixError {
  constructor(capability: string);
  readonly code: 'NOT_ALLOWED';
  readonly capability: CapabilityName | string;
}
/** The opening token asking for these capabilities ("cap=printing+files"). */
export declare function capabilitiesToken(capabilities: CapabilityName[]): string;
/** The capability of a refusal answer, or null for any other answer. */
export declare function refusedCapability(payload: Uint8Array): string | null;

export declare const Defaults: Readonly<Required<Pick<ConnectOptions,
  'host' | 'tlsPort' | 'plainPort' | 'portRange' | 'protocol' | 'encoding' | 'requestTimeoutMs' | 'promptGraceMs' | 'probeTimeoutMs' | 'challengeTimeoutMs'>>>;

export declare function connect(options: ConnectOptions): Promise<QuorixSession>;
export declare function discover(options?: AgentOptions & { scan?: boolean }): Promise<{ port: number; version?: string; via: 'discovery' | 'ping' | 'scan' } | null>;

export interface DiagnoseStep { step: string; ok: boolean; detail?: unknown }
export interface DiagnoseReport {
  ok: boolean;
  code: ErrorCodeName | 'OK' | 'AGENT_MOVED';
  advice: string;
  steps: DiagnoseStep[];
  port?: number;
  plainPort?: number | null;
  version?: string;
  platform?: string;
  permission?: string;
}
export declare function diagnose(options?: ConnectOptions): Promise<DiagnoseReport>;

// Codec and handshake helpers.
export declare function encodeText(text: string, encoding?: 'utf8' | 'latin1'): Uint8Array;
export declare function decodeText(bytes: Uint8Array, encoding?: 'utf8' | 'latin1'): string;
export declare function base64Encode(bytes: Uint8Array, urlSafe?: boolean): string;
export declare function base64Decode(text: string, urlSafe?: boolean): Uint8Array;
export declare function rc4(key: string | Uint8Array, data: Uint8Array): Uint8Array;
export declare function authEncode(key: string | Uint8Array, data: string | Uint8Array): string;
export declare function authDecode(key: string | Uint8Array, text: string): Uint8Array;
export declare function makeClientKey(length?: number): string;
export declare function buildOpening(keys: OpeningKeys): SessionTokens;
export declare function answerChallenge(clientKey: string, challengeText: string): string;
export declare function openSession(socket: WebSocket, tokens: SessionTokens, options?: ConnectOptions): Promise<{ waited: boolean }>;

type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

export declare class FrameWriter {
  constructor(encoding?: 'utf8' | 'latin1');
  u8(v: number): this; u16(v: number): this; i16(v: number): this; u32(v: number): this; i32(v: number): this;
  bool(v: unknown): this; raw(b: Bytes): this; buffer(b: Bytes): this; largeBuffer(b: Bytes): this;
  string(t: string | Bytes): this; stringEx(t: string | Bytes): this; largeString(t: string | Bytes): this;
  toBytes(): Uint8Array;
}
export declare class FrameReader {
  constructor(data: Bytes, encoding?: 'utf8' | 'latin1');
  readonly remaining: number;
  offset: number;
  u8(): number; u16(): number; i16(): number; u32(): number; i32(): number; bool(): boolean;
  bytesOf(n: number): Uint8Array; buffer(): Uint8Array; largeBuffer(): Uint8Array;
  string(): string; stringEx(): string; largeString(): string; rest(): Uint8Array;
}
export declare function buildRequestFrame(f: { protocol: 0 | 1; workerId?: number; requestId: number; family: number; command: number; body?: Uint8Array }): Uint8Array;
export type IncomingFrame =
  | { type: 'answer'; workerId: number; requestId: number; payload: Uint8Array }
  | { type: 'progress'; workerId: number; kind: 'start' | 'progress' | 'end'; current: number; total: number };
export declare function parseIncomingFrame(data: Bytes, protocol: 0 | 1): IncomingFrame;
export declare function parseJsonAnswer(payload: Uint8Array): any;

export interface TransferProgress { loaded: number; total: number }
/** A progress frame of the agent's own HTTP transfer (web copy, web post, URL fetch). */
export interface AgentTransfer { kind: 'start' | 'progress' | 'end'; current: number; total: number }
export interface RequestOptions { timeoutMs?: number; onProgress?: (p: AgentTransfer) => void }

export declare class QuorixSession {
  readonly version: string;
  readonly platform: string;
  readonly protocol: 0 | 1;
  readonly port: number;
  readonly url: string;
  readonly closed: boolean;
  onclose: (() => void) | null;
  /** The families on the session's first worker. */
  readonly print: PrintApi;
  readonly files: FileSystemApi;
  readonly exec: ExecApi;
  readonly clipboard: ClipboardApi;
  readonly info: InfoApi;
  readonly companion: CompanionApi;
  readonly invoke: InvokeApi;
  /** Another worker (protocol 1): its commands run beside the others'. */
  worker(id: number): QuorixWorker;
  close(): void;
}

export declare class QuorixWorker {
  readonly id: number;
  readonly encoding: 'utf8' | 'latin1';
  readonly print: PrintApi;
  readonly files: FileSystemApi;
  readonly exec: ExecApi;
  readonly clipboard: ClipboardApi;
  readonly info: InfoApi;
  readonly companion: CompanionApi;
  readonly invoke: InvokeApi;
  request<T>(family: number, command: number, fields: ((w: FrameWriter) => void) | null, decode: (payload: Uint8Array) => T, options?: RequestOptions): Promise<T>;
}

export declare class InfoApi {
  setEncoding(name: string): Promise<boolean>;
  setClientInfo(version: number, url: string): Promise<boolean>;
  close(): Promise<boolean>;
}
export declare class ClipboardApi {
  getText(): Promise<string | null>;
  setText(text: string): Promise<boolean>;
  hasText(): Promise<boolean>;
}
export declare const ExecFlags: Readonly<{ BACKGROUND: 1; MAXIMISED: 4; MINIMISED: 8; SHOWN: 16; HIDDEN: 32; COMMAND_INTERPRETER: 64; INHERIT_HANDLES: 256 }>;
export declare class ExecApi {
  run(commandLine: string, flags?: number): Promise<number>;
  buildAlias(server: string, workstation: number): Promise<Record<string, string | number> | false>;
  shell(verb: 'open' | 'print' | string, path: string, flags?: number): Promise<{ response: boolean; error?: string }>;
}
export declare class CompanionApi {
  ferloCall(ferloVersion?: string, url?: string, quorixVersion?: string): Promise<boolean>;
}
export declare class InvokeApi {
  invoke(request: { action: string; [name: string]: unknown }): Promise<any>;
  hostName(): Promise<string>;
  specialFolders(): Promise<{ home: string; desktop: string; documents: string; temp: string; workdir: string }>;
  getFiles(path: string, pattern?: string, recursive?: boolean): Promise<string[]>;
  saveUrl(url: string, fileName: string): Promise<true>;
  printRemotePdf(o: { url: string; printerName: string; password?: string; range?: string; paperSize?: number; copies?: number; landscape?: number; fitToPage?: number; duplex?: number; tray?: number }): Promise<true>;
  mailTo(o: { to: string; cc?: string; bcc?: string; subject?: string; body?: string }): Promise<true>;
  printScreen(png: Bytes): Promise<true>;
}

export declare const DialogType: Readonly<{ OPEN: 2; SAVE: 3; FOLDER: 4 }>;
export declare const DOWNLOAD_ID: 0xffff;
/** Line movements of print.write() besides the counts -9999 to 9999. */
export declare const LineFeed: Readonly<{ PAGE_AFTER: 10000; PAGE_BEFORE: -10000; DATA_ONLY: 32767 }>;
export interface DirEntry { name: string; createTime: string; lastAccTime: string; lastModTime: string; size: number }
export declare class FileSystemApi {
  copy(source: string, destination: string, o?: { move?: boolean; askOverWrite?: boolean }): Promise<boolean>;
  mkdir(path: string, o?: { askOverWrite?: boolean }): Promise<boolean>;
  rmdir(path: string, o?: { askOverWrite?: boolean; recursive?: boolean }): Promise<boolean>;
  deleteFile(path: string, o?: { askOverWrite?: boolean }): Promise<boolean>;
  fileInfo(path: string): Promise<{ size: number; date: string; time: string } | false>;
  closeTransfer(fileId: number): Promise<boolean>;
  getTmpDir(): Promise<string | false>;
  makeTmpDir(prefix: string, number: number): Promise<string | false>;
  fileDialog(o?: { type?: number; defExt?: string; filters?: string; defFilter?: number; defDir?: string; fileNameSize?: number; fileName?: string; title?: string; flags?: number }): Promise<{ errorCode: number; fileName: string }>;
  listDirOpen(path: string, pattern?: string): Promise<number>;
  listDirNext(id: number): Promise<DirEntry | null>;
  listDirClose(id: number): Promise<boolean>;
  listDir(path: string, pattern?: string): Promise<DirEntry[]>;
  uploadStart(path: string, blockSize?: number, deleteSource?: boolean): Promise<{ fileId: number; file_size: number; block_num: number }>;
  uploadBlock(fileId: number, block: number): Promise<Uint8Array>;
  upload(path: string, o?: { blockSize?: number; deleteSource?: boolean; onProgress?: (p: TransferProgress) => void; window?: number }): Promise<Uint8Array>;
  downloadStart(path: string, size: number, blockCount: number): Promise<boolean>;
  downloadBlock(bytes: Bytes, options?: RequestOptions): Promise<boolean>;
  download(path: string, data: Bytes | Blob, o?: { blockSize?: number; onProgress?: (p: TransferProgress) => void; onTransfer?: (t: AgentTransfer) => void; window?: number; lastBlockTimeoutMs?: number }): Promise<true>;
  getUrl(url: string, o?: { onTransfer?: (t: AgentTransfer) => void }): Promise<Uint8Array | null>;
  webCopy(o: { url: string; size: number; destination: string; instructionFolder?: string; onTransfer?: (t: AgentTransfer) => void }): Promise<true>;
  webPost(o: { uploadUrl: string; confirmUrl: string; checksumToken: string; sessionId: string; localPath: string; serverPath: string; instructionFolder?: string; onTransfer?: (t: AgentTransfer) => void }): Promise<true>;
}

export interface PdfOptions { paperSize?: number; copies?: number; landscape?: number; fitToPage?: number; duplex?: number; range?: string; tray?: number; password?: string }
export declare class PrintApi {
  getPrinters(): Promise<any>;
  open(raw?: boolean): Promise<{ fileId: number } | { errCode: number }>;
  close(fileId: number, type?: number): Promise<boolean>;
  write(fileId: number, text: string | Bytes, lineFeed?: number): Promise<boolean>;
  getMargins(): Promise<{ units: number; top: number; left: number; bottom: number; right: number } | false>;
  setMargins(m: { top: number; bottom: number; left: number; right: number; unitType: number }): Promise<boolean>;
  getPageLayout(): Promise<{ layout: { rows: number; columns: number } } | { errCode: number }>;
  graphDraw(d: { type: number; startX: number; startY: number; endX: number; endY: number; unitType: number }): Promise<{ retCode: boolean; errCode?: number }>;
  graphBrush(style: number, color: number): Promise<{ retCode: boolean; errCode?: number }>;
  graphPen(style: number, width: number, color: number): Promise<{ retCode: boolean; errCode?: number }>;
  moveToPos(startX: number, startY: number, unitType: number, shape: number): Promise<{ retCode: boolean; errCode?: number }>;
  setTextColor(rgb: number): Promise<{ retCode: boolean; errCode?: number }>;
  setFont(fontName: string, fontSize: number, bold?: boolean, italic?: boolean): Promise<boolean>;
  setStdFont(stdFont: number): Promise<boolean>;
  setPageLines(lines: number): Promise<{ retCode: boolean; errCode?: number }>;
  setPrinter(p: { printerName?: string; copies?: number; orientation?: number; printQuality?: number; duplex?: number; collate?: number; paperSize?: number; source?: number; color?: number; title?: string }): Promise<boolean>;
  winSetup(flag?: number): Promise<boolean>;
  setJob(jobId: number): Promise<{ jobId: number } | false>;
  getSpoolError(): Promise<{ last_error: number }>;
  getJobStatus(fileId: number): Promise<{ jobStatus: number; jobPosition: number; totalPage: number; printedPage: number } | false>;
  getMedia(printerName: string, printerPort?: string): Promise<{ trays: number[]; trayNames: string[]; papers: number[] } | false>;
  getPrinterStatus(printerName: string): Promise<{ printerStatus: number } | false>;
  printPdf(printerName: string, pdf: Bytes, options?: PdfOptions): Promise<boolean>;
  setJobStatus(printerName: string, jobId: number, status: number): Promise<any>;
  getCapabilities(): Promise<{ capabilities: boolean }>;
  setColumns(c: { column: number; start: number; indent?: number; separation?: number; fontName?: string; fontSize?: number; bold?: boolean; italic?: boolean; units?: number; alignment?: number; transparent?: boolean }): Promise<{ retCode: boolean; errCode?: number }>;
  setDataColumn(position: number): Promise<boolean>;
  clearColumns(): Promise<boolean>;
  clearDataColumns(): Promise<boolean>;
  advance(fileId: number, lineFeed: number): Promise<boolean>;
  printLocalPdf(printerName: string, pdfFileName: string, options?: PdfOptions): Promise<boolean>;
  enumPrinters(): Promise<any[]>;
  getInfo(printerName?: string): Promise<any>;
  reset(keepOpenJob?: boolean): Promise<boolean>;
  /** Each line ends in CR LF; a failed line drops the job (reset). */
  printLines(printerName: string, lines: string[], o?: { raw?: boolean; title?: string; copies?: number; paperSize?: number }): Promise<boolean>;
}
