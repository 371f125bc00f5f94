#!/usr/bin/env python3
"""A small internet radio server on 127.0.0.1 for Zevo's tests (Python standard library only).

Usage: radio_server.py FOLDER. Prints its port on the first line of standard output, then serves
files of FOLDER until it is ended:

  /stream/NAME?metaint=N&titles=A|B&every=BYTES&pause_at=BYTES&pause=SECONDS&br=KBPS
      NAME as an ICY stream ("ICY 200 OK"), announcing "icy-br: KBPS" when br is given. With
      metaint > 0 a metadata block follows every N audio bytes; it carries StreamTitle='<title>';
      where the title changes to the next of `titles` (percent-encoded bytes, sent as they are)
      after every `every` audio bytes. With pause_at the server sends that many audio bytes,
      waits `pause` seconds, then goes on.
  /file/NAME   NAME as it is (HTTP 200 with its length).
  /silent      takes the connection and the request, never answers.
  /garbage     HTTP 200, then random bytes without end.
  /huge        HTTP 200 announcing 5 GB, then random bytes without end.
  /loop        a redirect to itself.

It also acts as an HTTP proxy for any host: a request in absolute form ("GET http://host/path")
is served as the path, but only with "Proxy-Authorization" for user "user", password "secret".
"""

import base64
import os
import random
import socketserver
import sys
import time
from urllib.parse import unquote_to_bytes

FOLDER = sys.argv[1]


def params_of(query):
    params = {}
    for part in query.split("&"):
        if "=" in part:
            key, value = part.split("=", 1)
            params[key] = unquote_to_bytes(value)
    return params


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        words = self.rfile.readline(65536).decode("latin-1").split()
        if len(words) < 2:
            return
        headers = []
        while True:
            line = self.rfile.readline(65536)
            if line in (b"\r\n", b"\n", b""):
                break
            headers.append(line.decode("latin-1").strip())
        target = words[1]
        if target.startswith("http://"):
            expected = "Proxy-Authorization: Basic " + base64.b64encode(b"user:secret").decode()
            if expected not in headers:
                self.head("HTTP/1.0 407 Proxy Authentication Required", [("Content-Length", "0")])
                return
            target = "/" + target.split("/", 3)[3]
        path, _, query = target.partition("?")
        params = params_of(query)
        try:
            if path.startswith("/stream/"):
                self.stream(os.path.join(FOLDER, os.path.basename(path)), params)
            elif path.startswith("/file/") and os.path.isfile(os.path.join(FOLDER, os.path.basename(path))):
                with open(os.path.join(FOLDER, os.path.basename(path)), "rb") as f:
                    body = f.read()
                self.head("HTTP/1.0 200 OK", [("Content-Length", str(len(body)))])
                self.wfile.write(body)
            elif path == "/silent":
                time.sleep(120)
            elif path == "/garbage":
                self.head("HTTP/1.0 200 OK", [("Content-Type", "audio/mpeg")])
                self.endless()
            elif path == "/huge":
                self.head("HTTP/1.0 200 OK", [("Content-Length", str(5 * 1024**3))])
                self.endless()
            elif path == "/loop":
                self.head("HTTP/1.0 302 Found", [("Location", "/loop")])
            else:
                self.head("HTTP/1.0 404 Not Found", [("Content-Length", "0")])
        except (BrokenPipeError, ConnectionResetError):
            pass

    def head(self, status, headers):
        lines = [status] + ["%s: %s" % pair for pair in headers] + ["", ""]
        self.wfile.write("\r\n".join(lines).encode("latin-1"))

    def endless(self):
        rng = random.Random(7)
        for _ in range(100000):
            self.wfile.write(bytes(rng.getrandbits(8) for _ in range(4096)))
            time.sleep(0.01)

    def stream(self, name, params):
        with open(name, "rb") as f:
            audio = f.read()
        metaint = int(params.get("metaint", b"0"))
        titles = [t for t in params.get("titles", b"").split(b"|") if t]
        every = int(params.get("every", b"0")) or len(audio) + 1
        pause_at = int(params.get("pause_at", b"-1"))
        pause = float(params.get("pause", b"0"))
        headers = [("Content-Type", "audio/mpeg"), ("icy-name", "Test radio")]
        if metaint > 0:
            headers.append(("icy-metaint", str(metaint)))
        if "br" in params:
            headers.append(("icy-br", params["br"].decode("latin-1")))
        self.head("ICY 200 OK", headers)
        sent = 0
        while sent < len(audio):
            chunk = len(audio) - sent
            if metaint > 0:
                chunk = min(chunk, metaint - sent % metaint)
            if 0 <= sent < pause_at:
                chunk = min(chunk, pause_at - sent)
            self.wfile.write(audio[sent:sent + chunk])
            sent += chunk
            if sent == pause_at:
                self.wfile.flush()
                time.sleep(pause)
            if metaint > 0 and sent % metaint == 0:
                text = b""
                if titles:
                    text = b"StreamTitle='" + titles[min(sent // every, len(titles) - 1)] + b"';"
                blocks = (len(text) + 15) // 16
                self.wfile.write(bytes([blocks]) + text.ljust(blocks * 16, b"\0"))


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    with Server(("127.0.0.1", 0), Handler) as server:
        print(server.server_address[1], flush=True)
        server.serve_forever()
