"""A small HTTP(S) server on 127.0.0.1 for the client tests.

Prints the port it was given on its first line of output, then serves:
  GET  /data?size=N      N bytes of the pattern i % 251
  GET  /missing          status 404 with the body "pagina mancante"
  GET  /redirect?to=URL  status 302 to URL
  GET  /echo-head        the request's head, as text
  POST /upload           parses the multipart form and answers
                         "<field>|<filename>|<content type>|<size>|<sha256>"
  GET  /count            how many requests (other than /count) it has seen
With --tls PEM it speaks TLS with the certificate and key in PEM. It ends
when its standard input closes, so it never outlives the test that started it.
"""
import hashlib
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

requests_seen = 0
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def count(self):
        global requests_seen
        if self.path != "/count":
            with lock:
                requests_seen += 1

    def do_GET(self):
        self.count()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/data":
            size = int(query["size"][0])
            self.answer(200, bytes(i % 251 for i in range(size)))
        elif url.path == "/missing":
            self.answer(404, "pagina mancante".encode())
        elif url.path == "/redirect":
            self.answer(302, b"", [("Location", query["to"][0])])
        elif url.path == "/echo-head":
            self.answer(200, (self.requestline + "\r\n" + str(self.headers)).encode())
        elif url.path == "/count":
            with lock:
                seen = requests_seen
            self.answer(200, str(seen).encode())
        else:
            self.answer(400, b"unknown path")

    def do_POST(self):
        self.count()
        body = self.rfile.read(int(self.headers["Content-Length"]))
        content_type = self.headers["Content-Type"]
        boundary = content_type.split("boundary=", 1)[1].strip('"').encode()
        pieces = body.split(b"--" + boundary)
        # preamble, one part, closing "--\r\n"
        if len(pieces) != 3 or not pieces[2].startswith(b"--"):
            self.answer(400, b"expected one part")
            return
        head, data = pieces[1][2:].split(b"\r\n\r\n", 1)
        data = data[:-2]
        fields = {}
        for line in head.decode().split("\r\n"):
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()
        disposition = dict(
            item.strip().split("=", 1) for item in fields["content-disposition"].split(";")[1:])
        summary = "|".join([
            disposition.get("name", "").strip('"'),
            disposition.get("filename", "").strip('"'),
            fields.get("content-type", ""),
            str(len(data)),
            hashlib.sha256(data).hexdigest(),
        ])
        self.answer(200, summary.encode())


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 3 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    def end_with_parent():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=end_with_parent, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
