#!/usr/bin/env python3
"""Black-box tests of quorix-win.exe under wine, driven from Linux.

The program runs in a wine prefix of its own (fresh for the run) on a
private X display, from a folder of its own that holds its "Quorix.ini"
with a stored pairing and the ports to listen on. The tests speak to it
only over 127.0.0.1 (plain and TLS WebSocket, the session opening, the
clipboard, file system and print families) and read what it leaves
behind: the settings file it writes back, the registry's Run key, the user's
ROOT certificate store, the files it wrote in the prefix's drive C, the file
the print scheduler's test queue writes. The file transfers the program
makes itself go to a small HTTP server of the test on 127.0.0.1.

The print test needs the private print scheduler of the test run (ctest's
"cups" fixture): CUPS_SERVER, QUORIX_TEST_PRINTER (its default queue) and
QUORIX_TEST_PRINTER_OUTPUT (the file that queue's device writes).

Two helpers stand in for what only Windows itself would show: the
program reads the owner of a connection's port from a file the tests write
(QUORIX_PORT_OWNERS; wine lists no owners), and winhttp_ping.exe, a client
of the system's HTTP stack, tells whether the prefix trusts the program's
certificate.

    quorix_win_test.py PATH/TO/quorix-win.exe PATH/TO/winhttp_ping.exe
"""

import base64
import glob
import hashlib
import http.server
import json
import os
import random
import shutil
import signal
import socket
import ssl
import string
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import uuid
import zlib

IDENTIFIED_KEY = (
    "wE1ag7r6fbktmbriGunrKU1FtlwQXEMFyOdfezEIky611nXykXahESKMnrYJM3BdzrWoHJ9TPk1a4KY3heXY"
    "KMUpW6iMyiaS5rXCz8BezUHKwg0CU9B2iYYAsxncCOhZLAhGmFwTNvpJwh5RYcwl92zLnd82TlAxTa7KjVzB"
    "Adq8PzCng4TyhyTrND41KtRhYhIUtyAligFENqq1gwSatxF7A378fJGCT8cB8xWRrhWz52gw6EzwvDZW9VAa"
    "2kL6")
PAIRING = "wine-pairing-7"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
ROOT_KEY = r"HKCU\Software\Microsoft\SystemCertificates\Root\Certificates"
START_TIMEOUT = 240  # a cold prefix on a busy machine
PROGRAM = None  # set from the command line
WINHTTP_PING = None
CURL_PING = None


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def encode(key, data):
    return base64.urlsafe_b64encode(rc4(key.encode(), data)).decode()


def decode(key, text):
    return rc4(key.encode(), base64.urlsafe_b64decode(text))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(what, check, timeout, process=None):
    """Polls check() until it is true; fails when the program ended first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        if process is not None and process.poll() is not None:
            raise AssertionError(f"{what}: the program ended with {process.returncode}")
        time.sleep(0.2)
    raise AssertionError(f"{what}: not within {timeout} s")


def accepting(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2):
            return True
    except OSError:
        return False


class WebSocket:
    """A minimal client: text and binary messages, masked as a browser does."""

    def __init__(self, port, tls_context=None):
        raw = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.sock = (tls_context.wrap_socket(raw, server_hostname="127.0.0.1")
                     if tls_context else raw)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise AssertionError("handshake: connection closed")
            self.buffer += chunk
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        self.head = head.decode("latin-1")
        accept = base64.b64encode(hashlib.sha1(
            (key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
        self.status = self.head.split("\r\n")[0]
        fields = dict((name.strip().lower(), value.strip()) for name, _, value in
                      (line.partition(":") for line in self.head.split("\r\n")[1:]))
        self.accepted = fields.get("sec-websocket-accept") == accept

    def close(self):
        self.sock.close()

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AssertionError("connection closed by the agent")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 65536:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        masked = bytes(b ^ mask[i & 3] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def receive(self):
        """The next data message as (opcode, payload); control frames are skipped."""
        message, opcode = b"", None
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            kind = first & 0x0F
            if kind >= 8:
                if kind == 8:
                    raise AssertionError("the agent closed the WebSocket")
                continue
            if kind != 0:
                opcode = kind
            message += payload
            if first & 0x80:
                return opcode, message

    def open_session(self, pairing):
        """The session opening of an identified server, up to its first reply."""
        client_key = "".join(random.choice(string.ascii_letters + string.digits)
                             for _ in range(24))
        identity = json.dumps({"pid": pairing, "servername": "Wine Server",
                               "username": "Wine", "loginname": "wine"})
        first = encode(IDENTIFIED_KEY, ("QRX1" + client_key).encode())
        self.send(1, f"{first},ver=1,idt={encode(IDENTIFIED_KEY, identity.encode())}".encode())
        opcode, challenge = self.receive()
        plain = decode(client_key, challenge.decode())
        if opcode != 1 or len(plain) != 264 or not plain.startswith(b"QRXCHAL:"):
            raise AssertionError(f"bad challenge ({len(plain)} bytes)")
        self.send(1, plain[8:])
        return self.receive()[1]

    def command(self, worker, request, body):
        """One command frame; the answer block of the same request. The
        progress frames of the agent's own transfers (request 0xFFFF) that
        come first are counted in self.progress_frames."""
        self.send(2, struct.pack("!HH", worker, request) + body)
        opcode, answer = self.receive()
        while opcode == 2 and len(answer) >= 6 and answer[2:4] == b"\xff\xff":
            self.progress_frames = getattr(self, "progress_frames", 0) + 1
            opcode, answer = self.receive()
        if opcode != 2 or len(answer) < 8:
            raise AssertionError(f"bad answer frame {answer!r}")
        got_worker, got_request, length = struct.unpack("!HHI", answer[:8])
        if (got_worker, got_request, length) != (worker, request, len(answer) - 8):
            raise AssertionError(f"answer header {got_worker} {got_request} {length}")
        return answer[8:]


def windows_path(path):
    """A Linux path as a program under wine opens it (drive Z: is the root)."""
    return "Z:" + path.replace("/", "\\")


def http_request(port, target, method="GET", tls_context=None, before_send=None):
    """One request on a connection of its own: (status code, body).
    before_send(local port) runs once the connection stands."""
    raw = socket.create_connection(("127.0.0.1", port), timeout=60)
    with (tls_context.wrap_socket(raw, server_hostname="127.0.0.1") if tls_context
          else raw) as sock:
        if before_send:
            before_send(sock.getsockname()[1])
        sock.sendall(f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                     "Connection: close\r\n\r\n".encode())
        data = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
            head, ended, body = data.partition(b"\r\n\r\n")
            length = [int(line.split(b":", 1)[1]) for line in head.split(b"\r\n")
                      if line.lower().startswith(b"content-length:")]
            if ended and length and len(body) >= length[0]:
                break
    head, _, body = data.partition(b"\r\n\r\n")
    return int(head.split(b" ")[1]), body.decode("utf-8", "replace")


def string_field(text):
    data = text.encode() + b"\0"
    return struct.pack("!H", len(data)) + data


def json_answer(block):
    return json.loads(block.rstrip(b"\0").decode())


def u16(value):
    return struct.pack("!H", value)


def u32(value):
    return struct.pack("!I", value)


def all_byte_values(size):
    """size bytes that hold every value 0 to 255, in an order that is not a
    plain repeat of one block."""
    return bytes((i * 7 + i // 256) & 0xFF for i in range(size))


class WebServer:
    """The page's web server for the transfers the program makes itself:
    GET /file (the body given), POST /upload (multipart field "file", the
    token header required; answers one uuid), GET /confirm (the session's
    cookies required). Runs on 127.0.0.1 in a thread of the test."""

    SESSION, TOKEN = "sessione-7", "gettone-9"

    def __init__(self, body):
        self.body = body
        self.uploads = {}
        self.confirmed = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self, status, body):
                if not isinstance(body, bytes):
                    body = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
                if url.path == "/file":
                    self.answer(200, server.body)
                elif url.path == "/confirm":
                    cookie = f"tpsid_80={server.SESSION};tpsid_81={server.SESSION}"
                    known = query.get("uuid") in server.uploads
                    ok = self.headers.get("Cookie") == cookie and known
                    if ok:
                        server.confirmed.append((query["uuid"], query.get("filename")))
                    self.answer(200, {"response": ok, "msgerr": "" if ok else "rifiutato"})
                else:
                    self.answer(404, b"pagina mancante")

            def do_POST(self):
                body = self.rfile.read(int(self.headers["Content-Length"]))
                if self.headers.get("X-KV-TOKEN") != f"{server.SESSION}:{server.TOKEN}":
                    self.answer(403, {"response": False})
                    return
                boundary = self.headers["Content-Type"].split("boundary=", 1)[1].strip('"')
                part = body.split(b"--" + boundary.encode())[1]
                head, data = part[2:].split(b"\r\n\r\n", 1)
                if b'name="file"' not in head:
                    self.answer(400, b"campo file mancante")
                    return
                key = str(uuid.uuid4())
                server.uploads[key] = data[:-2]
                self.answer(200, {"response": {"files": [{"uuid": key}]}})

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Wine:
    """A fresh prefix with its own wineserver and X display, for the run."""

    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=os.path.join(folder, "prefix"), WINEDEBUG="-all",
                        WINEARCH="win64", WINEDLLOVERRIDES="winedbg.exe=d",
                        HOME=os.path.join(folder, "home"),
                        # Wine lists no owner for loopback connections, and
                        # these peers are Linux processes: the program is
                        # told to serve connections whose owner is unknown.
                        QUORIX_ADMIT_UNLISTED_PEERS="1")
        # The owners of the connections' ports as the program reads them
        # (wine's TCP table lists none): "<port> <pid>" lines.
        self.port_owners = os.path.join(folder, "port-owners")
        open(self.port_owners, "w").close()
        self.env["QUORIX_PORT_OWNERS"] = windows_path(self.port_owners)
        os.makedirs(self.env["HOME"])
        read_end, write_end = os.pipe()
        # The display number is told through the pipe once the server is
        # ready: no display number to guess, no wait to guess either.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"],
                                     pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise AssertionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display
        self.run(["wineserver", "-p60"])
        self.run(["wine", "wineboot"], timeout=START_TIMEOUT)

    def log(self, name):
        return open(os.path.join(self.folder, name), "ab")

    def run(self, command, timeout=120):
        # Output to files, never to a pipe: wine's services keep inherited
        # descriptors open after the program ends.
        with self.log("wine.log") as log:
            return subprocess.run(command, env=self.env, stdout=log, stderr=log,
                                  stdin=subprocess.DEVNULL, timeout=timeout).returncode

    def output(self, command):
        """Exit status and printed text of a program (its output to a file)."""
        out = os.path.join(self.folder, "command.out")
        with open(out, "wb") as log:
            status = subprocess.run(command, env=self.env, stdout=log,
                                    stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                    timeout=START_TIMEOUT).returncode
        with open(out, "rb") as log:
            return status, log.read().decode("utf-8", "replace")

    def drive_c(self, relative):
        """The Linux path of a path below the prefix's drive C."""
        return os.path.join(self.env["WINEPREFIX"], "drive_c", *relative.split("\\"))

    def query(self, key, value):
        """Exit status and printed text of reg query for one value."""
        return self.output(["wine", "reg", "query", key, "/v", value])

    def instances(self):
        """The records of the machine's instance file: pid, sid, plain and
        TLS port, version."""
        path = os.path.join(self.env["WINEPREFIX"], "drive_c", "ProgramData", "Quorix",
                            "nstncs")
        with open(path, "rb") as records:
            data = records.read()
        return [struct.unpack_from("<IIHH8s", data, at) for at in range(0, len(data) - 23, 24)]

    def user_file(self, relative):
        """A file below the prefix's user profile (the Linux user's name)."""
        found = glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*",
                                       relative))
        return found[0] if found else None

    def close(self):
        self.run(["wineserver", "-k"])
        self.run(["wineserver", "-w"])
        self.xvfb.terminate()
        self.xvfb.wait()


class Program:
    """quorix-win.exe in a folder of its own, with its settings file."""

    def __init__(self, wine, folder):
        self.wine = wine
        self.folder = folder
        os.makedirs(folder)
        self.exe = os.path.join(folder, "quorix-win.exe")
        shutil.copy(PROGRAM, self.exe)
        self.ini = os.path.join(folder, "Quorix.ini")
        self.process = None

    def write_settings(self, plain, tls):
        with open(self.ini, "w", newline="\r\n") as ini:
            ini.write(f"H8xHpsPf={plain}\nDkWAqysE={tls}\nPairings={PAIRING};\n")
        self.plain, self.tls = plain, tls

    def settings(self):
        with open(self.ini, encoding="utf-8", errors="replace") as ini:
            return dict(line.strip().split("=", 1) for line in ini if "=" in line)

    def start(self):
        with self.wine.log("program.log") as log:
            self.process = subprocess.Popen(["wine", self.exe], env=self.wine.env, stdout=log,
                                            stderr=log, stdin=subprocess.DEVNULL)
        wait_until("TLS port accepting", lambda: accepting(self.tls), START_TIMEOUT,
                   self.process)
        wait_until("plain port accepting", lambda: accepting(self.plain), 30, self.process)

    def run_options(self, *options):
        with self.wine.log("options.log") as log:
            return subprocess.run(["wine", self.exe, *options], env=self.wine.env, stdout=log,
                                  stderr=log, stdin=subprocess.DEVNULL,
                                  timeout=START_TIMEOUT).returncode

    def stop_politely(self):
        """Asks the program's windows to close, as the task manager does."""
        self.wine.run(["wine", "taskkill", "/im", "quorix-win.exe"])
        self.process.wait(timeout=120)

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()


def device_contents(device):
    """What the queue's device file holds so far; nothing before it exists."""
    try:
        with open(device, "rb") as out:
            return out.read()
    except OSError:
        return b""


def printed_document(device):
    """The document at the queue's device once it has arrived whole. wine's
    PostScript driver makes it; the queue's filters may hand it on as PDF:
    ghostscript reads either."""
    wait_until("the printed document at the queue's device",
               lambda: device_contents(device).rstrip().endswith(b"%%EOF"), 120)
    return device_contents(device)


def output_in_a_fresh_prefix(program):
    """Exit status and printed text of a program run in a new wine prefix,
    which holds none of the test prefix's settings or certificates. The
    programs run this way always print a line; when one printed nothing,
    wine did not get to run it while the new prefix was still settling, and
    it is run once more."""
    with tempfile.TemporaryDirectory(prefix="quorix-win-fresh-") as folder:
        fresh = Wine(folder)
        try:
            status, text = fresh.output(["wine", *program])
            if not text:
                status, text = fresh.output(["wine", *program])
        finally:
            fresh.close()
    return status, text


class QuorixWinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quorix-win-test-")
        cls.wine = Wine(cls.folder)
        cls.program = Program(cls.wine, os.path.join(cls.folder, "app"))
        cls.program.write_settings(free_port(), free_port())
        cls.program.start()
        cls.ca = cls.wine.user_file(os.path.join("AppData", "Local", "Quorix", "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()
        cls.wine.close()
        if os.environ.get("QUORIX_KEEP_TEST_FOLDER") is None:
            shutil.rmtree(cls.folder, ignore_errors=True)
        else:
            print("test folder:", cls.folder)

    def tls_context(self):
        # Verified against the CA the program made for its user: the server
        # certificate must chain to it and name 127.0.0.1.
        self.assertIsNotNone(self.ca, "the program made no CA in the user's profile")
        context = ssl.create_default_context(cafile=self.ca)
        context.check_hostname = True
        return context

    def check_greeting(self, ws):
        self.assertIn(" 101 ", ws.status + " ")
        self.assertTrue(ws.accepted, ws.head)
        opcode, greeting = ws.receive()
        self.assertEqual(opcode, 1)
        self.assertEqual(json.loads(greeting), {"version": "20180701", "platform": "WIN"})

    def test_1_plain_and_tls_websockets_greet_as_windows(self):
        for context in (None, self.tls_context()):
            with self.subTest(tls=context is not None):
                ws = WebSocket(self.program.tls if context else self.program.plain, context)
                try:
                    self.check_greeting(ws)
                finally:
                    ws.close()

    def test_2_stored_pairing_opens_a_session_and_the_clipboard_answers(self):
        ws = WebSocket(self.program.tls, self.tls_context())
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            text = "Quorix sotto wine 42"
            # Clipboard family 6: command 2 writes the text, command 1 reads it.
            answer = json_answer(ws.command(1, 1, struct.pack("!HH", 6, 2) + string_field(text)))
            self.assertEqual(answer, {"response": True})
            answer = json_answer(ws.command(1, 2, struct.pack("!HH", 6, 1)))
            self.assertTrue(answer["retCode"])
            self.assertEqual(answer["text"], text)
            # A family the Windows program does not route answers as unknown.
            self.assertEqual(json_answer(ws.command(2, 3, struct.pack("!HH", 9, 1))),
                             {"response": False})
        finally:
            ws.close()

    def test_2_companion_family_answers_and_updates_only_from_the_sessions_server(self):
        ws = WebSocket(self.program.tls, self.tls_context())
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")

            def call(request, agent_version, address):
                body = (struct.pack("!HH", 100, 1) + string_field("20500001") +
                        string_field(address) + string_field(agent_version))
                return json_answer(ws.command(1, request, body))

            # Family 100, command 1: an agent version not newer than the
            # program's own asks for nothing.
            self.assertEqual(call(1, "20180701", "https://127.0.0.1/quorix.exe"),
                             {"response": True})
            self.assertEqual(call(2, "20170101", "https://127.0.0.1/quorix.exe"),
                             {"response": True})
            # A newer one from an address that is not https on the session's
            # own server is refused: the program answers true and stays.
            self.assertEqual(call(3, "20990101", "http://updates.example.invalid/q.exe"),
                             {"response": True})
            self.assertEqual(http_request(self.program.plain, "/ping"), (200, "pong"))
        finally:
            ws.close()

    def test_7_raw_print_job_reaches_the_queue_unchanged(self):
        queue = os.environ.get("QUORIX_TEST_PRINTER")
        device = os.environ.get("QUORIX_TEST_PRINTER_OUTPUT")
        self.assertTrue(queue and device, "no test print scheduler in the environment")
        ws = WebSocket(self.program.tls, self.tls_context())
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")

            def ask(request, sub, fields=b""):
                return ws.command(1, request, struct.pack("!HH", 1, sub) + fields)

            # The printer list (ENUM PRINTERS, 35) names the queue as the
            # default; its description (GET INFO, 36, empty name: the
            # default) and its status (GET PRINTER STATUS, 24: idle).
            listed = json_answer(ask(1, 35))
            self.assertIn({"printer": queue, "default": 1}, listed)
            self.assertEqual(sum(entry["default"] for entry in listed), 1, listed)
            described = json_answer(ask(2, 36, string_field("")))["printers"]
            self.assertEqual([(p["name"], p["is_default"]) for p in described], [(queue, 1)])
            self.assertEqual(json_answer(ask(3, 24, string_field(queue))),
                             {"response": {"printerStatus": 0}})
            self.assertEqual(json_answer(ask(4, 24, string_field("nessuna-coda"))),
                             {"response": {"printerStatus": 8388608}})
            self.assertIn(queue, [p["name"] for p in json_answer(ask(5, 1))["printers"]])

            # A job of the previous run must not pass for this one.
            if os.path.exists(device):
                os.remove(device)
            # OPEN raw (2), three WRITEs (4): every byte value in two halves
            # as they are (line feed 32767: no line movement), then a line
            # followed by one line feed; CLOSE (3) advances its line count
            # and hands the job over.
            # The fileId is the spooler's job number of the document.
            opened = json_answer(ask(6, 2, b"\x01"))
            file_id = opened["response"]["fileId"]
            self.assertGreater(file_id, 0, opened)
            every_byte = bytes(range(256))

            def write(request, line_feed, data, target=file_id):
                return json_answer(ask(request, 4, struct.pack("!HhH", target, line_feed,
                                                               len(data) + 1) + data + b"\0"))

            self.assertEqual(write(7, 32767, every_byte[:128]), {"response": True})
            self.assertEqual(write(8, 32767, every_byte[128:]), {"response": True})
            self.assertEqual(write(9, 1, b"riga"), {"response": True})
            # A fileId that holds no job is refused.
            self.assertEqual(write(10, 32767, b"x", target=file_id + 1), {"response": False})
            # CLOSE's count: two line feeds advanced before the job goes.
            self.assertEqual(json_answer(ask(11, 3, struct.pack("!HB", file_id, 2))),
                             {"response": True})
            # The job is gone: closing it twice fails.
            self.assertEqual(json_answer(ask(12, 3, struct.pack("!HB", file_id, 0))),
                             {"response": False})
        finally:
            ws.close()
        expected = every_byte + b"riga\r\n" + b"\r\n\n"

        wait_until("the job at the queue's device",
                   lambda: len(device_contents(device)) >= len(expected), 120)
        self.assertEqual(device_contents(device), expected)

    def test_7_line_printer_job_through_gdi_breaks_its_pages(self):
        """A job that is not raw is drawn on the printer's device context:
        wine's PostScript driver hands PostScript to the test queue, whose
        pages ghostscript turns back into text. A form feed starts page 2
        with the next line; with 20 lines per page the 21st line of page 2
        opens page 3 by itself. GET MEDIA lists the queue's papers."""
        queue = os.environ.get("QUORIX_TEST_PRINTER")
        device = os.environ.get("QUORIX_TEST_PRINTER_OUTPUT")
        self.assertTrue(queue and device, "no test print scheduler in the environment")
        ghostscript = shutil.which("gs")
        self.assertIsNotNone(ghostscript, "ghostscript (gs) is needed to read the pages")
        ws = WebSocket(self.program.tls, self.tls_context())
        request = [0]

        def ask(sub, fields=b""):
            request[0] += 1
            return json_answer(ws.command(1, request[0], u16(1) + u16(sub) + fields))

        page1 = ["PRIMA %02d" % n for n in range(1, 6)]
        page2 = ["SECONDA %02d" % n for n in range(1, 26)]
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            # GET MEDIA (23): the driver's trays with their names, and papers.
            media = ask(23, string_field(queue) + string_field(""))["response"]
            self.assertGreater(len(media["papers"]), 0, media)
            self.assertEqual(len(media["trays"]), len(media["trayNames"]), media)
            self.assertIn(queue, [p["name"] for p in ask(1)["printers"]])

            if os.path.exists(device):
                os.remove(device)
            # One inch margins, 20 lines per page: 20 rows fit.
            true = {"response": True}
            self.assertEqual(ask(6, u32(100) + u32(100) + u32(100) + u32(100) + u16(2)), true)
            file_id = ask(2, b"\x00")["response"]["fileId"]
            self.assertGreater(file_id, 0)
            self.assertEqual(ask(20, u32(0)), {"response": {"jobId": file_id}})
            self.assertEqual(ask(5), {"response": {"units": 2, "top": 100, "left": 100,
                                                   "bottom": 100, "right": 100}})
            self.assertEqual(ask(17, u32(20)), {"response": {"retCode": True}})
            layout = ask(7)["response"]["layout"]
            self.assertEqual(layout["rows"], 20, layout)
            self.assertGreater(layout["columns"], 40, layout)

            def write(line_feed, text):
                data = text.encode("ascii")
                fields = struct.pack("!HhH", file_id, line_feed, len(data) + 1)
                return ask(4, fields + data + b"\0")

            for text in page1[:-1]:
                self.assertEqual(write(1, text), true, text)
            # The last line of page 1 is followed by a form feed.
            self.assertEqual(write(10000, page1[-1]), true)
            for text in page2:
                self.assertEqual(write(1, text), true, text)
            self.assertEqual(ask(3, struct.pack("!HB", file_id, 0)), true)
            # The job is no longer open.
            self.assertEqual(write(1, "mai"), {"response": False})
        finally:
            ws.close()

        printed = printed_document(device)
        folder = tempfile.mkdtemp(prefix="quorix-gdi-")
        try:
            document = os.path.join(folder, "job.ps")
            with open(document, "wb") as out:
                out.write(printed)
            self.assertTrue(printed.startswith((b"%!PS", b"%PDF")), printed[:64])
            pages_out = "-sOutputFile=" + os.path.join(folder, "page-%d.txt")
            subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                            "-sDEVICE=txtwrite", pages_out, document], check=True, timeout=120)
            pages = []
            for number in range(1, 10):
                path = os.path.join(folder, "page-%d.txt" % number)
                if not os.path.exists(path):
                    break
                with open(path, encoding="utf-8", errors="replace") as text:
                    pages.append([line.strip() for line in text if line.strip()])
            self.assertEqual(pages, [page1, page2[:20], page2[20:]])
            artifacts = os.environ.get("QUORIX_ARTIFACTS")
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                "-sDEVICE=png16m", "-r60",
                                "-sOutputFile=" + os.path.join(artifacts, "gdi-page-%d.png"),
                                document], check=True, timeout=120)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def test_7_gdi_job_draws_shapes_and_a_bitmap_where_their_coordinates_put_them(self):
        """Graphics of a GDI job, rendered back by ghostscript at 100 dots
        per inch: with one inch margins, a green rectangle with a red border
        from (1, 1) to (3, 2) inches inside the margins, a black line 3
        inches down from the left margin to the right one (end -1), a blue
        PNG stretched over 20 by 6 character cells 10 cells across and 24
        lines down, and text moved to (1, 7) inches. Points outside the page
        are refused, and nothing is drawn once the job is closed."""
        queue = os.environ.get("QUORIX_TEST_PRINTER")
        device = os.environ.get("QUORIX_TEST_PRINTER_OUTPUT")
        self.assertTrue(queue and device, "no test print scheduler in the environment")
        ghostscript = shutil.which("gs")
        self.assertIsNotNone(ghostscript, "ghostscript (gs) is needed to read the pages")
        ws = WebSocket(self.program.tls, self.tls_context())
        request = [0]

        def ask(sub, fields=b""):
            request[0] += 1
            return json_answer(ws.command(1, request[0], u16(1) + u16(sub) + fields))

        def solid_png(width, height, rgb):
            def chunk(kind, data):
                return (struct.pack("!I", len(data)) + kind + data +
                        struct.pack("!I", zlib.crc32(kind + data)))
            rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
            return (b"\x89PNG\r\n\x1a\n" +
                    chunk(b"IHDR", struct.pack("!IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

        drawn = {"response": {"retCode": True}}
        inches = u16(1)
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            if os.path.exists(device):
                os.remove(device)
            self.assertEqual(ask(6, u32(100) * 4 + u16(2)), {"response": True})
            file_id = ask(2, b"\x00")["response"]["fileId"]
            self.assertGreater(file_id, 0)

            def write(line_feed, text):
                data = text.encode("ascii")
                return ask(4, struct.pack("!HhH", file_id, line_feed, len(data) + 1) +
                           data + b"\0")

            def shape(kind, x0, y0, x1, y1, unit=inches):
                return ask(9, u16(kind) + u32(x0) + u32(y0) + u32(x1) + u32(y1) + unit)

            self.assertEqual(write(1, "GRAFICA"), {"response": True})
            # Colours are 0x00BBGGRR; the pen is 12 dots wide.
            self.assertEqual(ask(10, u16(0) + u32(0x00FF00)), drawn)
            self.assertEqual(ask(11, u16(0) + u16(12) + u32(0x0000FF)), drawn)
            self.assertEqual(shape(1, 100, 100, 300, 200), drawn)
            self.assertEqual(ask(11, u16(9) + u16(12) + u32(0)), drawn)
            self.assertEqual(shape(3, 0, 300, 0xFFFFFFFF, 300), drawn)
            png = solid_png(4, 4, (0, 0, 255))
            self.assertEqual(ask(12, u16(len(png)) + png + u32(10) + u32(24) + u32(20) +
                                 u32(6) + u16(0)), drawn)
            self.assertEqual(ask(13, u32(100) + u32(700) + inches + u16(0)), drawn)
            self.assertEqual(write(32767, "MOSSO"), {"response": True})
            # Outside the page: 50 inches across, 40 inches down.
            refused = {"response": {"retCode": False, "errCode": 0}}
            self.assertEqual(shape(1, 0, 0, 5000, 100), refused)
            self.assertEqual(ask(13, u32(0) + u32(4000) + inches + u16(0)), refused)
            self.assertEqual(ask(3, struct.pack("!HB", file_id, 0)), {"response": True})
            self.assertEqual(shape(1, 100, 100, 300, 200)["response"]["retCode"], False)
        finally:
            ws.close()

        printed = printed_document(device)
        folder = tempfile.mkdtemp(prefix="quorix-graphics-")
        try:
            document = os.path.join(folder, "job.ps")
            with open(document, "wb") as out:
                out.write(printed)
            image = os.path.join(folder, "page.ppm")
            subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                            "-sDEVICE=ppmraw", "-r100", "-sOutputFile=" + image, document],
                           check=True, timeout=120)
            artifacts = os.environ.get("QUORIX_ARTIFACTS")
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                "-sDEVICE=png16m", "-r100", "-sOutputFile=" +
                                os.path.join(artifacts, "gdi-graphics.png"), document],
                               check=True, timeout=120)
            with open(image, "rb") as ppm:
                header = []
                while len(header) < 4:
                    line = ppm.readline()
                    if not line.startswith(b"#"):  # ghostscript names itself
                        header += line.split()
                width, height = int(header[1]), int(header[2])
                pixels = ppm.read()
            self.assertEqual(header[0], b"P6")
            text_out = os.path.join(folder, "page.txt")
            subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                            "-sDEVICE=txtwrite", "-sOutputFile=" + text_out, document],
                           check=True, timeout=120)
            with open(text_out, encoding="utf-8", errors="replace") as text:
                words = text.read().split()
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        self.assertIn("GRAFICA", words)
        self.assertIn("MOSSO", words)

        def rgb(x, y):
            at = (y * width + x) * 3
            return tuple(pixels[at:at + 3])

        def kind(x, y):
            r, g, b = rgb(x, y)
            if r > 180 and g > 180 and b > 180:
                return "white"
            if r > 180 and g < 90 and b < 90:
                return "red"
            if g > 180 and r < 90 and b < 90:
                return "green"
            if b > 180 and r < 90 and g < 90:
                return "blue"
            return "dark" if r < 90 and g < 90 and b < 90 else "other"

        def near(x, y, wanted, reach=3):
            return any(kind(x + dx, y + dy) == wanted for dx in range(-reach, reach + 1)
                       for dy in range(-reach, reach + 1))

        # The rectangle: 2 to 4 inches across, 2 to 3 down the sheet.
        for x, y in [(200, 250), (399, 250), (300, 200), (300, 299)]:
            self.assertTrue(near(x, y, "red"), ("border", x, y, rgb(x, y)))
        for x, y in [(300, 250), (230, 220), (370, 280)]:
            self.assertEqual(kind(x, y), "green", (x, y, rgb(x, y)))
        for x, y in [(190, 250), (410, 250), (300, 190), (300, 310)]:
            self.assertEqual(kind(x, y), "white", (x, y, rgb(x, y)))
        # The line: 4 inches down, from the left margin to the right one.
        for x in (105, width // 2, width - 106):
            self.assertTrue(near(x, 400, "dark"), ("line", x, rgb(x, 400)))
            self.assertEqual(kind(x, 410), "white", ("below the line", x))
        self.assertEqual(kind(width - 90, 400), "white", "the line ends at the right margin")
        # The image: its cells keep the ratios of the request whatever the
        # font's cell measures (10 of 20 cells across, 24 of 6 lines down).
        blue = [(x, y) for y in range(height) for x in range(width)
                if kind(x, y) == "blue"]
        self.assertTrue(blue, "no blue image on the page")
        left, right = min(x for x, _ in blue), max(x for x, _ in blue) + 1
        top, bottom = min(y for _, y in blue), max(y for _, y in blue) + 1
        self.assertEqual(len(blue), (right - left) * (bottom - top), "the image is not whole")
        self.assertAlmostEqual((left - 100) / (right - left), 10 / 20, delta=0.05)
        self.assertAlmostEqual((top - 100) / (bottom - top), 24 / 6, delta=0.15)
        self.assertGreater(top, 410)
        # The first line's text at the margins' corner; the moved text starts
        # 2 inches across and 8 down, nothing of it left of there.
        self.assertTrue(any(kind(x, y) == "dark" for x in range(100, 300)
                            for y in range(100, 125)), "no text at the top margin")
        moved = [(x, y) for x in range(100, 450) for y in range(795, 840)
                 if kind(x, y) == "dark"]
        self.assertTrue(moved, "no moved text")
        self.assertGreaterEqual(min(x for x, _ in moved), 198, moved[:5])

    def test_7_gdi_job_lays_lines_out_in_columns_with_its_fonts(self):
        """SET FONT makes the job's lines taller, so fewer fit on a page;
        with page columns (SET COLUMNS) and data columns (SET DATA COLUMNS) a
        line is cut at the data columns and its pieces are drawn in the page
        columns, in their own fonts, on one baseline. Ghostscript reads the
        pages back as text with each piece's place and size."""
        import re

        queue = os.environ.get("QUORIX_TEST_PRINTER")
        device = os.environ.get("QUORIX_TEST_PRINTER_OUTPUT")
        self.assertTrue(queue and device, "no test print scheduler in the environment")
        ghostscript = shutil.which("gs")
        self.assertIsNotNone(ghostscript, "ghostscript (gs) is needed to read the pages")
        ws = WebSocket(self.program.tls, self.tls_context())
        request = [0]

        def ask(sub, fields=b""):
            request[0] += 1
            return json_answer(ws.command(1, request[0], u16(1) + u16(sub) + fields))

        true, false = {"response": True}, {"response": False}
        ret_true = {"response": {"retCode": True}}

        def page_column(start, font, size, alignment, units=1, bold=0):
            # column, start, indent, separation, font, size, bold, italic,
            # units, alignment, transparent
            return ask(29, u32(0) + u32(start) + u32(0) + u32(10) + string_field(font) +
                       u32(size) + bytes([bold, 0, units, alignment, 1]))

        header = "CODICE    DESCRIZIONE         IMPORTO"
        row = "A1        VITE A TESTA PIANA    12,50"
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            # Without a document there is no font, colour or page column to
            # set; data columns are kept for the next document.
            self.assertEqual(ask(15, string_field("Courier New") + u32(24) + b"\x01\x00"), false)
            self.assertFalse(ask(14, u32(0xFF))["response"]["retCode"])
            self.assertFalse(page_column(0, "", 0, 0)["response"]["retCode"])
            self.assertIsInstance(ask(28)["response"]["capabilities"], bool)
            self.assertEqual(ask(30, u32(11)), true)
            self.assertEqual(ask(30, u32(0)), false)  # positions count from 1

            if os.path.exists(device):
                os.remove(device)
            self.assertEqual(ask(6, u32(100) + u32(100) + u32(100) + u32(100) + u16(2)), true)
            file_id = ask(2, b"\x00")["response"]["fileId"]
            self.assertGreater(file_id, 0)
            standard_rows = ask(7)["response"]["layout"]["rows"]
            # Twice the standard font's 12 points: about half the lines fit.
            self.assertEqual(ask(15, string_field("Courier New") + u32(24) + b"\x01\x00"), true)
            rows = ask(7)["response"]["layout"]["rows"]
            self.assertLess(rows, standard_rows * 0.6, (rows, standard_rows))
            self.assertGreater(rows, 5)
            for name, size in (("", 24), ("Courier New", 0), ("Courier New", 5000)):
                self.assertEqual(ask(15, string_field(name) + u32(size) + b"\x00\x00"), false)
            self.assertEqual(ask(7)["response"]["layout"]["rows"], rows)
            self.assertEqual(ask(14, u32(0x800000)), ret_true)
            self.assertFalse(ask(14, u32(0x1000000))["response"]["retCode"])

            # Column 1 in the job's font, 2 and 3 in 10 points, the third
            # right-aligned; a unit that does not exist is refused.
            self.assertFalse(page_column(100, "", 0, 0, units=7)["response"]["retCode"])
            self.assertEqual(page_column(450, "Courier New", 10, 1), ret_true)
            self.assertEqual(page_column(0, "", 0, 0), ret_true)
            self.assertEqual(page_column(200, "Courier New", 10, 0), ret_true)
            self.assertEqual(ask(30, u32(31)), true)
            self.assertEqual(ask(30, u32(11)), true)  # already there

            def write(line_feed, text):
                data = text.encode("ascii")
                fields = struct.pack("!HhH", file_id, line_feed, len(data) + 1)
                return ask(4, fields + data + b"\0")

            self.assertEqual(write(1, header), true)
            self.assertEqual(write(1, row), true)
            # Without columns the lines are drawn whole again.
            self.assertEqual(ask(31), true)
            self.assertEqual(ask(32), true)
            filler = ["RIGA %02d" % n for n in range(1, rows + 1)]
            for text in ["FINE COLONNE"] + filler:
                self.assertEqual(write(1, text), true, text)
            self.assertEqual(ask(3, struct.pack("!HB", file_id, 0)), true)
        finally:
            ws.close()

        printed = printed_document(device)
        folder = tempfile.mkdtemp(prefix="quorix-columns-")
        try:
            document = os.path.join(folder, "job.ps")
            with open(document, "wb") as out:
                out.write(printed)
            artifacts = os.environ.get("QUORIX_ARTIFACTS")
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                "-sDEVICE=png16m", "-r60",
                                "-sOutputFile=" + os.path.join(artifacts, "columns-page-%d.png"),
                                document], check=True, timeout=120)
            # Each page's words with their place and size: the characters
            # of a word touch, a space or a gap ends it.
            subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                            "-sDEVICE=txtwrite", "-dTextFormat=1",
                            "-sOutputFile=" + os.path.join(folder, "page-%d.xml"), document],
                           check=True, timeout=120)
            pages = []
            for number in range(1, 10):
                path = os.path.join(folder, "page-%d.xml" % number)
                if not os.path.exists(path):
                    break
                with open(path, encoding="utf-8", errors="replace") as text:
                    markup = text.read()
                words = []
                for size, body in re.findall(r'<span [^>]*size="([^"]*)">(.*?)</span>', markup,
                                             re.S):
                    word = None
                    for bbox, char in re.findall(r'<char bbox="([^"]*)" c="([^"]*)"', body):
                        x0, y0, x1 = [float(v) for v in bbox.split()[:3]]
                        if char.strip() == "" or (word and x0 - word["x1"] > 1):
                            word = None
                        if char.strip() == "":
                            continue
                        if word is None:
                            word = {"text": "", "x0": x0, "y": y0, "size": float(size)}
                            words.append(word)
                        word["text"] += char
                        word["x1"] = x1
                pages.append(words)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

        # The lines of a page top down, each a list of words left to right;
        # the pieces of one line share its baseline.
        def lines(words):
            result = []
            for word in sorted(words, key=lambda w: (w["y"], w["x0"])):
                if result and abs(result[-1][0]["y"] - word["y"]) <= 1:
                    result[-1].append(word)
                else:
                    result.append([word])
            return [sorted(line, key=lambda w: w["x0"]) for line in result]

        def texts(page):
            return [" ".join(w["text"] for w in line) for line in lines(page)]

        self.assertEqual(len(pages), 2, [texts(page) for page in pages])
        first = lines(pages[0])
        self.assertEqual(texts(pages[0])[:3], ["CODICE DESCRIZIONE IMPORTO",
                                               "A1 VITE A TESTA PIANA 12,50", "FINE COLONNE"])
        code, description, amount = first[0]
        a1, vite, *_, price = first[1]
        # The job's 24 points in column 1, 10 points in columns 2 and 3 (the
        # sizes ghostscript reports keep the fonts' ratio, not their points).
        for line in ((code, description, amount), (a1, vite, price)):
            self.assertAlmostEqual(line[0]["size"] / line[1]["size"], 2.4, delta=0.1)
            self.assertEqual(line[1]["size"], line[2]["size"])
        # Columns 1 and 2 start 2 inches apart, left-aligned; column 3
        # starts 4.5 inches after column 1 (its right alignment shows on the
        # page image only: ghostscript's text places of right-aligned glyphs
        # are too coarse to compare).
        self.assertAlmostEqual(description["x0"] - code["x0"], 144, delta=2)
        self.assertAlmostEqual(a1["x0"], code["x0"], delta=0.5)
        self.assertAlmostEqual(vite["x0"], description["x0"], delta=0.5)
        for piece in (amount, price):
            self.assertGreater(piece["x0"], code["x0"] + 324)
        # The page holds `rows` lines of the 24-point font: the last three
        # fillers go to page 2.
        self.assertEqual(texts(pages[0])[3:], filler[:rows - 3])
        self.assertEqual(texts(pages[1]), filler[rows - 3:])

    def test_7_printer_settings_reach_the_printed_document(self):
        """SET PRINTER (18) chooses the queue with landscape pages, two
        copies and a title; the next GDI job is drawn on a landscape page:
        the document that reaches the queue's device bears the title, and
        its one line of text runs up the upright sheet, as a turned page's
        line does. An unknown printer is refused; GET MEDIA (23) and GET
        INFO (36) describe the queue."""
        queue = os.environ.get("QUORIX_TEST_PRINTER")
        device = os.environ.get("QUORIX_TEST_PRINTER_OUTPUT")
        self.assertTrue(queue and device, "no test print scheduler in the environment")
        ws = WebSocket(self.program.tls, self.tls_context())
        request = [0]

        def ask(sub, fields=b""):
            request[0] += 1
            return json_answer(ws.command(1, request[0], u16(1) + u16(sub) + fields))

        def large(text):
            data = text.encode() + b"\0"
            return u32(len(data)) + data

        def set_printer(name, copies, orientation, title):
            values = struct.pack("!8h", copies, orientation, 0, 0, 0, 0, 0, 0)
            return ask(18, large(name) + values + large(title))

        true, false = {"response": True}, {"response": False}
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            self.assertEqual(set_printer("nessuna-coda", 2, 2, "mai"), false)
            media = ask(23, string_field(queue) + string_field(""))["response"]
            self.assertLessEqual(len(media["trays"]), 13, media)
            self.assertEqual(ask(23, string_field("nessuna-coda") + string_field("")), false)
            described = ask(36, string_field(queue))["printers"][0]
            self.assertIn("A4", [form["name"] for form in described["formInfos"]])

            if os.path.exists(device):
                os.remove(device)
            self.assertEqual(ask(6, u32(100) + u32(100) + u32(100) + u32(100) + u16(2)), true)
            # The queue's own page, measured on a document closed unprinted.
            file_id = ask(2, b"\x00")["response"]["fileId"]
            upright = ask(7)["response"]["layout"]
            self.assertEqual(ask(3, struct.pack("!HB", file_id, 0)), true)
            self.assertEqual(set_printer(queue, 2, 2, "Fattura 42"), true)
            file_id = ask(2, b"\x00")["response"]["fileId"]
            self.assertGreater(file_id, 0)
            layout = ask(7)["response"]["layout"]
            data = b"ORIZZONTALE"
            fields = struct.pack("!HhH", file_id, 1, len(data) + 1)
            self.assertEqual(ask(4, fields + data + b"\0"), true)
            self.assertEqual(ask(3, struct.pack("!HB", file_id, 0)), true)
        finally:
            ws.close()

        document = printed_document(device)
        artifacts = os.environ.get("QUORIX_ARTIFACTS")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            with open(os.path.join(artifacts, "settings-job.ps"), "wb") as out:
                out.write(document)
        # The turned page has fewer lines, and longer ones.
        self.assertLess(layout["rows"], upright["rows"], (layout, upright))
        self.assertGreater(layout["columns"], upright["columns"], (layout, upright))
        # PostScript from wine's driver, or PDF when the queue's filters
        # convert it.
        self.assertTrue(b"%%Title: Fattura 42" in document or b"/Title(Fattura 42)" in document,
                        document[:400])
        ghostscript = shutil.which("gs")
        self.assertIsNotNone(ghostscript, "ghostscript (gs) is needed to read the page")
        folder = tempfile.mkdtemp(prefix="quorix-settings-")
        try:
            path = os.path.join(folder, "job")
            with open(path, "wb") as out:
                out.write(document)
            marks = subprocess.run([ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                    "-sDEVICE=bbox", path], capture_output=True, text=True,
                                   timeout=120).stderr
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        box = [line.split()[1:] for line in marks.splitlines()
               if line.startswith("%%BoundingBox:")]
        self.assertEqual(len(box), 1, marks)
        left, bottom, right, top = (int(v) for v in box[0])
        # "ORIZZONTALE" is eleven characters wide and one high.
        self.assertGreater(top - bottom, 3 * (right - left), marks)

    def test_3_unknown_pairing_is_refused(self):
        # The stored pairing is admitted at once (test 2); another one, while
        # the settings hold a pairing and do not allow several, is refused.
        ws = WebSocket(self.program.plain)
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session("not-paired"), b"KO")
        finally:
            ws.close()

    def test_4_settings_are_written_back_and_read_after_a_restart(self):
        program = self.program
        program.stop_politely()
        written = program.settings()
        # Written by the program on its way out: the keys it keeps besides
        # those the test wrote, with the pairing intact.
        self.assertIn("LogLevel", written)
        self.assertEqual(written["Pairings"], PAIRING + ";")
        # New ports in the file: the restarted program listens there.
        plain, tls = free_port(), free_port()
        with open(program.ini, encoding="utf-8") as ini:
            text = ini.read()
        text = text.replace(f"H8xHpsPf={program.plain}", f"H8xHpsPf={plain}")
        text = text.replace(f"DkWAqysE={program.tls}", f"DkWAqysE={tls}")
        with open(program.ini, "w", encoding="utf-8", newline="") as ini:
            ini.write(text)
        program.plain, program.tls = plain, tls
        program.start()
        ws = WebSocket(tls, self.tls_context())
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
        finally:
            ws.close()

    def test_6_auto_start_value_is_set_and_removed_by_the_options(self):
        self.assertEqual(self.program.run_options("--autostart-on", "--exit"), 0)
        status, text = self.wine.query(RUN_KEY, "Quorix")
        self.assertEqual(status, 0, text)
        self.assertIn("quorix-win.exe", text.lower())
        self.assertEqual(self.program.run_options("--autostart-off"), 0)
        status, text = self.wine.query(RUN_KEY, "Quorix")
        self.assertNotEqual(status, 0, text)
        # Removing a value that is not there is no failure.
        self.assertEqual(self.program.run_options("--autostart-off"), 0)

    def test_5_install_option_puts_the_ca_into_the_root_store(self):
        with open(self.ca) as pem:
            thumbprint = hashlib.sha1(ssl.PEM_cert_to_DER_cert(pem.read())).hexdigest().upper()
        status, _ = self.wine.query(ROOT_KEY + "\\" + thumbprint, "Blob")
        self.assertNotEqual(status, 0, "the CA was trusted before the option")
        self.assertEqual(self.program.run_options("--install-ca-exit"), 0)
        status, text = self.wine.query(ROOT_KEY + "\\" + thumbprint, "Blob")
        self.assertEqual(status, 0, text)

    def test_7_file_system_family_and_transfers(self):
        """Family 2 on a folder of drive C: folders, file information, a
        listing, block transfers both ways of a binary file of several blocks,
        and the transfers the program makes itself against the test's web
        server (GET URL, web copy and web post through instruction files).
        No question is asked: the commands do not ask for one."""
        body = all_byte_values(150001)
        web = WebServer(body)
        ws = WebSocket(self.program.tls, self.tls_context())
        request = [0]

        def fs(command, fields=b""):
            request[0] += 1
            return ws.command(1, request[0], u16(2) + u16(command) + fields)

        def download(path, data, block_size=65535):
            blocks = [data[i:i + block_size] for i in range(0, len(data), block_size)]
            answers = [json_answer(fs(4, string_field(path) + u32(len(data)) +
                                      u16(len(blocks))))]
            answers += [json_answer(fs(5, u16(len(b)) + b)) for b in blocks]
            return answers

        folder = "C:\\quorix-fs\\lavoro"
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            true = {"response": True}
            self.assertEqual(json_answer(fs(6, string_field(folder + "\\sotto"))), true)
            self.assertTrue(os.path.isdir(self.wine.drive_c("quorix-fs\\lavoro\\sotto")))

            # Three blocks of 65535 bytes and a short one, every byte value.
            data = all_byte_values(3 * 65535 + 1000)
            target = folder + "\\dati.bin"
            answers = download(target, data)
            self.assertEqual(answers, [true] * 5)
            with open(self.wine.drive_c("quorix-fs\\lavoro\\dati.bin"), "rb") as f:
                self.assertEqual(f.read(), data)
            self.assertFalse(os.path.exists(self.wine.drive_c(
                "quorix-fs\\lavoro\\dati.bin.part")))
            # Again over the existing file, with other bytes: replaced.
            data = bytes(reversed(data))
            self.assertEqual(download(target, data, 8000), [true] * 26)
            with open(self.wine.drive_c("quorix-fs\\lavoro\\dati.bin"), "rb") as f:
                self.assertEqual(f.read(), data)

            info = json_answer(fs(9, string_field(target)))["response"]
            self.assertEqual(info["size"], len(data))
            self.assertRegex(info["date"], r"^\d{8}$")
            self.assertRegex(info["time"], r"^\d{6}00$")

            listing = json_answer(fs(30, string_field(folder) + string_field("*")))
            file_id = listing["response"]["fileId"]
            names = {}
            while True:
                entry = json_answer(fs(32, u16(file_id) + u16(260)))["response"]
                if entry is False:
                    break
                names[entry["fileName"]] = entry["fileSizeLow"]
            self.assertEqual(json_answer(fs(31, u16(file_id))), true)
            self.assertEqual(names, {"dati.bin": len(data), "sotto": 0})

            # The file back to the page, block by block.
            start = json_answer(fs(2, string_field(target) + u16(65535)))
            self.assertEqual((start["file_size"], start["block_num"]), (len(data), 4))
            uploaded = b"".join(fs(3, u16(start["fileId"]) + u16(n)) for n in range(1, 5))
            self.assertEqual(uploaded, data)

            # GET URL: 1, the body's length in 4 bytes, the body.
            self.assertEqual(fs(14, string_field(web.url("/file"))),
                             b"\1" + u32(len(body)) + body)

            # A web copy told by an instruction file (its name's case does
            # not matter); the file goes once done.
            copy = folder + "\\web\\copia.bin"
            instructions = f"{web.url('/file')}\r\n{len(body)}\r\n{copy}\r\n".encode()
            self.assertEqual(download(folder + "\\lavoro.WebCopy.INFO", instructions)[-1], true)
            with open(self.wine.drive_c("quorix-fs\\lavoro\\web\\copia.bin"), "rb") as f:
                self.assertEqual(f.read(), body)
            self.assertFalse(os.path.exists(self.wine.drive_c(
                "quorix-fs\\lavoro\\lavoro.WebCopy.INFO")))

            # A web post of the binary file, confirmed by the page's server.
            instructions = "\r\n".join([
                web.url("/upload"), web.url("/confirm"), WebServer.TOKEN, WebServer.SESSION,
                target, "/archivio/dati.bin"]).encode()
            self.assertEqual(download(folder + "\\invio.webpost.info", instructions)[-1], true)
            self.assertEqual(list(web.uploads.values()), [data])
            self.assertEqual([name for _, name in web.confirmed], ["/archivio/dati.bin"])

            # Removed without questions: the file, then the folder with all
            # that is left in it.
            self.assertEqual(json_answer(fs(8, string_field(target))), true)
            self.assertFalse(os.path.exists(self.wine.drive_c("quorix-fs\\lavoro\\dati.bin")))
            self.assertEqual(json_answer(fs(7, string_field(folder))), true)
            self.assertFalse(os.path.exists(self.wine.drive_c("quorix-fs\\lavoro")))
            self.assertEqual(json_answer(fs(9, string_field(folder))), {"response": False})
        finally:
            ws.close()
            web.close()

    def test_7_invoke_family_names_the_host_and_lists_files(self):
        """Family 120: the machine's name, and the files of a folder of drive
        C (with and without its subfolder), each path as base64."""
        for relative in ("quorix-invoke\\a.txt", "quorix-invoke\\b.pdf",
                         "quorix-invoke\\sotto\\c.txt"):
            path = self.wine.drive_c(relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"x")
        ws = WebSocket(self.program.tls, self.tls_context())

        def invoke(request, action):
            data = json.dumps(action).encode() + b"\0"
            return json_answer(ws.command(1, request, u16(120) + u16(1) +
                                          u32(len(data)) + data))

        def b64(text):
            return base64.b64encode(text.encode()).decode()

        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            answer = invoke(1, {"action": "GetHostName"})
            self.assertTrue(answer["result"])
            self.assertEqual(answer["value"].lower(),
                             socket.gethostname().split(".")[0].lower())
            folder = "C:\\quorix-invoke"

            def files(request, flags):
                answer = invoke(request, {"action": "getFiles", "path": b64(folder),
                                          "pattern": b64("*.txt"), "flags": flags})
                self.assertTrue(answer["result"], answer)
                return sorted(base64.b64decode(f).decode() for f in answer["files"])

            self.assertEqual(files(2, 0), [folder + "\\a.txt"])
            self.assertEqual(files(3, 1), [folder + "\\a.txt", folder + "\\sotto\\c.txt"])
            self.assertEqual(invoke(4, {"nothing": 1}),
                             {"result": False, "value": "Parametri non corretti"})
        finally:
            ws.close()

    def test_7_registry_values_written_through_the_agent_are_the_registrys(self):
        """Family 3: WRITE VALUE (16) by key path and SET VALUE EX (13) on a
        key made by CREATE KEY (2); wine's own reg.exe reads them back."""
        key = "HKEY_CURRENT_USER\\Software\\QuorixTest"
        ws = WebSocket(self.program.tls, self.tls_context())

        def reg(request, command, fields):
            return json_answer(ws.command(1, request, u16(3) + u16(command) + fields))

        def data(raw):
            return u32(len(raw)) + raw

        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            self.assertEqual(reg(1, 16, string_field(key) + string_field("Saluto") + u32(1) +
                                 data(b"ciao wine\0")), {"response": 0})
            created = reg(2, 2, u32(0x80000001) + string_field("Software\\QuorixTest\\Chiave"))
            self.assertNotEqual(created.get("key", 0), 0, created)
            self.assertEqual(reg(3, 13, u32(created["key"]) + string_field("Numero") + u32(4) +
                                 data(struct.pack("<I", 0x1234))), {"response": 0})
            self.assertEqual(reg(4, 1, u32(created["key"])), {"response": 0})
        finally:
            ws.close()
        status, text = self.wine.query(key, "Saluto")
        self.assertEqual(status, 0, text)
        self.assertRegex(text, r"Saluto\s+REG_SZ\s+ciao wine\s")
        status, text = self.wine.query(key + "\\Chiave", "Numero")
        self.assertEqual(status, 0, text)
        self.assertRegex(text, r"Numero\s+REG_DWORD\s+0x1234\s")

    def test_7_media_family_answers_false_for_a_sound_that_is_not_there(self):
        """Family 8: PLAY SOUND (1) of a missing file, without the system's
        stand-in sound (flag 0x2)."""
        ws = WebSocket(self.program.tls, self.tls_context())
        try:
            self.check_greeting(ws)
            self.assertEqual(ws.open_session(PAIRING), b"OK")
            answer = ws.command(1, 1, u16(8) + u16(1) +
                                string_field("C:\\quorix-nessun-suono.wav") + u32(2))
            self.assertEqual(json_answer(answer), {"response": False, "status": 0})
        finally:
            ws.close()

    def test_9_system_http_client_trusts_the_program_after_the_install_option(self):
        # Test 5 ran the option in this prefix; a fresh prefix has no CA. The
        # name "localhost": wine's certificate policy matches only DNS names,
        # not the certificate's IP address 127.0.0.1 (see the known failure).
        ping = [WINHTTP_PING, str(self.program.tls), "localhost"]
        status, text = self.wine.output(["wine", *ping])
        self.assertEqual((status, text.strip()), (0, "status 200 pong"))
        status, text = output_in_a_fresh_prefix(ping)
        self.assertNotEqual(status, 0, text)
        self.assertTrue(text.startswith("errore "), text)

    def test_9_libcurl_client_trusts_the_program_by_its_address(self):
        # The same question asked by a libcurl + OpenSSL client that trusts the
        # system's ROOT store, with the address itself: OpenSSL matches the
        # certificate's IP address name, and only the installed CA vouches for
        # it (a fresh prefix refuses).
        ping = [CURL_PING, str(self.program.tls)]
        status, text = self.wine.output(["wine", *ping])
        self.assertEqual((status, text.strip()), (0, "status 200 pong"))
        status, text = output_in_a_fresh_prefix(ping)
        self.assertNotEqual(status, 0, text)
        self.assertTrue(text.startswith("errore 60 "), text)  # peer certificate not trusted

    # Known failure: wine's WinHTTP refuses https://127.0.0.1 with 12157
    # (inside: 12038, the name does not match) since its policy ignores the
    # IP address names of a certificate. The day it passes shows as an
    # unexpected success.
    @unittest.expectedFailure
    def test_9_system_http_client_trusts_the_program_by_its_address(self):
        status, text = self.wine.output(["wine", WINHTTP_PING, str(self.program.tls)])
        self.assertEqual((status, text.strip()), (0, "status 200 pong"))

    def test_8_discovery_answers_the_caller_of_the_agents_session(self):
        own = [record for record in self.wine.instances() if record[3] == self.program.tls]
        self.assertEqual(len(own), 1, self.wine.instances())
        pid, _, plain, tls, version = own[0]
        self.assertEqual((plain, version), (self.program.plain, b"20180701"))

        def owned_by(owner):
            def write(local_port):
                with open(self.wine.port_owners, "w") as owners:
                    if owner is not None:
                        owners.write(f"{local_port} {owner}\n")
            return write

        answer = f"({{ 'Quorix': {{'version': '20180701', 'port': {tls}}} }});"
        context = self.tls_context()
        cases = [
            # (server port, TLS, target, method, caller's process, status, body)
            (tls, True, "/discovery?callback=cb", "GET", pid, 200, "cb" + answer),
            # The plain server names the TLS port too (outdated servers are
            # not allowed).
            (plain, False, "/discovery?jsoncallback=a&callback=b", "POST", pid, 200,
             "a" + answer),
            (plain, False, "/discovery", "GET", pid, 400, None),
            (plain, False, "/discovery?callback=cb", "PUT", pid, 400, None),
            # A caller whose port no process owns, and one whose process does
            # not exist (no session), belong to no agent's session.
            (plain, False, "/discovery?callback=cb", "GET", None, 400, None),
            (tls, True, "/discovery?callback=cb", "GET", 0x7FFFFFF0, 400, None),
        ]
        try:
            for port, secure, target, method, owner, status, body in cases:
                with self.subTest(port=port, target=target, method=method, owner=owner):
                    got = http_request(port, target, method, context if secure else None,
                                       owned_by(owner))
                    self.assertEqual(got[0], status, got)
                    if body is not None:
                        self.assertEqual(got[1], body)
        finally:
            open(self.wine.port_owners, "w").close()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    WINHTTP_PING = os.path.abspath(sys.argv.pop(1))
    CURL_PING = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
