"""A small stand-in for the business application's web server, for the
agent's own transfers (web copy, web post, GET URL).

Usage: web_server.py SESSION TOKEN. Prints its port on the first line, then
serves:
  GET  /file?size=N        N bytes of the pattern i % 251
  GET  /cut?size=N&sent=M  announces N bytes, sends M and closes
  POST /upload             the multipart field "file"; the header line
                           "X-KV-TOKEN: SESSION:TOKEN" is required (else 403
                           and {"response": false}); answers one uuid
  POST /upload-two         as /upload, but answers two files
  GET  /confirm?uuid=U&filename=F
                           requires "Cookie: tpsid_80=SESSION;tpsid_81=SESSION"
                           and a known uuid; answers {"response": true}, or
                           false with "msgerr" when F contains "refuse"
  GET  /log                one line per upload and confirmation seen
It ends when its standard input closes.
"""
import hashlib
import http.server
import json
import os
import sys
import threading
import urllib.parse
import uuid

SESSION, TOKEN = sys.argv[1], sys.argv[2]
uploads = {}
log = []
lock = threading.Lock()


def pattern(size):
    return bytes(i % 251 for i in range(251)) * (size // 251) + bytes(range(size % 251))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, line):
        with lock:
            log.append(line)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        if url.path == "/file":
            self.answer(200, pattern(int(query["size"])))
        elif url.path == "/cut":
            self.send_response(200)
            self.send_header("Content-Length", query["size"])
            self.end_headers()
            self.wfile.write(pattern(int(query["sent"])))
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/confirm":
            cookie_ok = self.headers.get("Cookie") == f"tpsid_80={SESSION};tpsid_81={SESSION}"
            name = query.get("filename", "")
            with lock:
                data = uploads.get(query.get("uuid"))
            if not cookie_ok or data is None:
                self.record(f"confirm refused|cookie={cookie_ok}")
                self.answer(403, {"response": False, "msgerr": "sessione non valida"})
            elif "refuse" in name:
                self.record(f"confirm refused|{name}")
                self.answer(200, {"response": False, "msgerr": "file rifiutato"})
            else:
                self.record(f"confirmed|{name}|{len(data)}|{hashlib.sha256(data).hexdigest()}")
                self.answer(200, {"response": True})
        elif url.path == "/log":
            with lock:
                text = "".join(line + "\n" for line in log)
            self.answer(200, text.encode())
        else:
            self.answer(404, b"pagina mancante")

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        if self.headers.get("X-KV-TOKEN") != f"{SESSION}:{TOKEN}":
            self.record(f"upload refused|{self.headers.get('X-KV-TOKEN')}")
            self.answer(403, {"response": False})
            return
        boundary = self.headers["Content-Type"].split("boundary=", 1)[1].strip('"').encode()
        part = body.split(b"--" + boundary)[1]
        head, data = part[2:].split(b"\r\n\r\n", 1)
        data = data[:-2]
        if b'name="file"' not in head:
            self.answer(400, b"expected the field file")
            return
        key = str(uuid.uuid4())
        with lock:
            uploads[key] = data
        self.record(f"uploaded|{len(data)}")
        files = [{"uuid": key}] * (2 if self.path == "/upload-two" else 1)
        self.answer(200, {"response": {"files": files}})


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that gives up half-way is part of the tests


def main():
    server = Server(("127.0.0.1", 0), Handler)

    def end_with_parent():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=end_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
