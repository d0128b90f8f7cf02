// The demo page: every capability of the library on one page. Its actions
// are also on window.quorixDemo, so that tests drive the same code.
import { connect, diagnose, ExecFlags, NotAllowedError } from '/quorix.js';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const config = await (await fetch('/api/config')).json();
const agentOptions = {
  tlsPort: Number(params.get('tlsPort') ?? config.agent.tlsPort ?? 8444),
  plainPort: Number(params.get('plainPort') ?? config.agent.plainPort ?? 8081),
};
let session = null;

function show(state, text, advice = '') {
  $('status').dataset.state = state;
  $('status').textContent = text;
  $('advice').textContent = advice;
}
const onStatus = (s) => show(s.state, `Stato: ${s.state}`, s.advice ?? '');
async function tokens() {
  const r = await fetch('/api/session-tokens', { method: 'POST', body: JSON.stringify({ username: 'utente.demo' }) });
  return r.json();
}
function guard(out, action) {
  return async () => {
    try {
      await action();
    } catch (error) {
      $(out).textContent = `Errore: ${error.message}`;
      // A refused capability leaves the session open: only the action failed.
      if (error instanceof NotAllowedError) $('capabilities-out').textContent = `Non consentito su questo computer: ${error.capability}`;
      else if (error.advice) show('error', error.code, error.advice);
    }
  };
}

// The capabilities ticked in the panel (or ?capabilities=printing,files);
// undefined when the page asks for all of them, as older pages do.
function chosenCapabilities() {
  if ($('cap-all').checked) return undefined;
  return [...document.querySelectorAll('input[name=cap]:checked')].map((c) => c.value);
}
function chooseCapabilities(names) {
  $('cap-all').checked = names === undefined;
  for (const c of document.querySelectorAll('input[name=cap]')) c.checked = names?.includes(c.value) ?? false;
}
if (params.has('capabilities')) chooseCapabilities(params.get('capabilities').split(',').filter(Boolean));

async function doConnect({ capabilities } = {}) {
  if (capabilities !== undefined) chooseCapabilities(capabilities);
  const asked = chosenCapabilities();
  $('capabilities-out').textContent = asked ? `Permessi chiesti: ${asked.join(', ') || 'nessuno'}` : 'Permessi chiesti: tutti';
  try {
    session = await connect({ ...agentOptions, tokens, onStatus, capabilities: asked });
    show('open', `Connesso a Quorix ${session.version} (${session.platform}) sulla porta ${session.port}`);
    session.onclose = () => show('error', 'Connessione chiusa', '');
    return true;
  } catch (error) {
    show('error', error.code ?? 'errore', error.advice ?? error.message);
    return false;
  }
}
async function doDiagnose() {
  const report = await diagnose({ ...agentOptions, tokens, onStatus });
  $('diagnosis').replaceChildren(...report.steps.map((s) => {
    const li = document.createElement('li');
    li.dataset.ok = String(s.ok);
    li.textContent = `${s.step}: ${s.ok ? 'ok' : 'no'}${s.detail !== undefined ? ` (${JSON.stringify(s.detail)})` : ''}`;
    return li;
  }));
  show(report.ok ? 'open' : 'error', `Diagnosi: ${report.code}`, report.advice);
  return report;
}
async function hostInfo() {
  const alias = await session.exec.buildAlias(location.hostname, 1);
  const rows = { Host: alias.HOSTNAME, Piattaforma: alias.PLINDER_PLATFORM, Sessione: alias.ZNR_PID, 'Sistema operativo': alias.ZNR_OSVER, Versione: session.version };
  $('host').replaceChildren(...Object.entries(rows).flatMap(([k, v]) => {
    const dt = document.createElement('dt'); dt.textContent = k;
    const dd = document.createElement('dd'); dd.textContent = v ?? '';
    return [dt, dd];
  }));
  return alias;
}
async function clipSet() {
  const ok = await session.clipboard.setText($('clip-text').value);
  $('clip-out').textContent = ok ? 'Copiato' : 'Appunti non disponibili';
  return ok;
}
async function clipGet() {
  const text = await session.clipboard.getText();
  $('clip-out').textContent = text ?? '(nessun testo)';
  return text;
}
async function execRun() {
  const flags = $('exec-bg').checked ? ExecFlags.BACKGROUND : 0;
  const code = await session.exec.run($('exec-line').value, flags);
  $('exec-out').textContent = `Risultato: ${code}`;
  return code;
}
async function printersLoad() {
  const described = await session.print.getPrinters();
  const names = (described.printers ?? described.response?.printers ?? []).map((p) => p.name ?? p.printerName ?? String(p));
  $('printers').replaceChildren(...names.map((n) => new Option(n, n)));
  await showMedia();
  return names;
}
// Papers and trays of the printer chosen in the list.
async function showMedia() {
  const name = $('printers').value;
  const media = name ? await session.print.getMedia(name) : null;
  $('media').textContent = media ? `Carta: ${media.papers.join(', ')} – Cassetti: ${media.trayNames.join(', ')}` : '';
  return media;
}
async function lpPrint() {
  const lines = $('lp-lines').value.split('\n');
  $('lp-preview').textContent = lines.map((l) => `${l}\\r\\n`).join('\n');
  const ok = await session.print.printLines($('printers').value, lines, { raw: $('lp-raw').checked, title: 'Prova Quorix' });
  $('print-out').textContent = ok ? 'Lavoro inviato' : 'Stampa non riuscita';
  return ok;
}
async function pdfPrint() {
  const file = $('pdf-file').files[0];
  if (!file) return false;
  const ok = await session.print.printPdf($('printers').value, new Uint8Array(await file.arrayBuffer()));
  $('print-out').textContent = ok ? 'PDF inviato' : 'Stampa PDF non riuscita';
  return ok;
}
const progress = ({ loaded, total }) => { $('fs-progress').max = total || 1; $('fs-progress').value = loaded; };
async function fsList() {
  const dir = $('fs-path').value;
  const entries = await session.files.listDir(dir);
  $('fs-entries').tBodies[0].replaceChildren(...entries.map((e) => {
    const tr = document.createElement('tr');
    for (const v of [e.name, e.size, e.lastModTime]) tr.insertCell().textContent = v;
    const b = document.createElement('button');
    b.textContent = 'Carica sul server';
    b.onclick = guard('fs-out', () => fsToServer(`${dir}/${e.name}`, e.name));
    tr.insertCell().append(b);
    return tr;
  }));
  return entries;
}
// Local file -> page (block by block) -> reference server.
async function fsToServer(path, name) {
  const bytes = await session.files.upload(path, { onProgress: progress });
  const r = await fetch(`/api/files/${encodeURIComponent(name)}`, { method: 'PUT', body: bytes });
  const stored = await r.json();
  $('fs-out').textContent = `${name}: ${stored.size} byte, sha256 ${stored.sha256}`;
  return stored;
}
// Server download -> page -> local file (block by block).
async function fsFromServer(name, target) {
  const data = new Uint8Array(await (await fetch(`/downloads/${encodeURIComponent(name)}`)).arrayBuffer());
  await session.files.download(target, data, { onProgress: progress });
  $('fs-out').textContent = `${target}: ${data.length} byte scritti`;
  return data.length;
}
async function fsSend() {
  const file = $('fs-upload-file').files[0];
  if (!file) return false;
  const target = `${$('fs-path').value}/${file.name}`;
  await session.files.download(target, file, { onProgress: progress });
  $('fs-out').textContent = `${target}: ${file.size} byte scritti`;
  return true;
}

$('connect').onclick = () => doConnect();
$('diagnose').onclick = doDiagnose;
$('host-info').onclick = guard('exec-out', hostInfo);
$('clip-set').onclick = guard('clip-out', clipSet);
$('clip-get').onclick = guard('clip-out', clipGet);
$('exec-run').onclick = guard('exec-out', execRun);
$('printers-load').onclick = guard('print-out', printersLoad);
$('printers').onchange = guard('print-out', showMedia);
$('lp-print').onclick = guard('print-out', lpPrint);
$('pdf-print').onclick = guard('print-out', pdfPrint);
$('fs-list').onclick = guard('fs-out', fsList);
$('fs-send').onclick = guard('fs-out', fsSend);

window.quorixDemo = {
  get session() { return session; },
  agentOptions, tokens, doConnect, doDiagnose, hostInfo, clipSet, clipGet, execRun,
  printersLoad, lpPrint, pdfPrint, fsList, fsToServer, fsFromServer,
};
document.body.dataset.ready = 'true';
