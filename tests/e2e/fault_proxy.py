#!/usr/bin/python3
"""A TLS front for the test web server that misbehaves on purpose.

It answers HTTPS on a loopback port with a certificate of the test CA and forwards each GET to the
web server's plain port, except where its fault says otherwise. Every request is logged as one
line "FAULT PATH" (FAULT is "pass" when it was forwarded as it was).

Faults (applied to the paths that match --only, every path by default):
  pass        forward everything
  status500   an error page with status 500
  stall       the headers and part of the body, then nothing until the client gives up
  truncate    the headers announce the whole body; half of it is sent, then the connection closes
  garbage     200 with bytes that are no package
  file        200 with the bytes of --file (a package made with another password)
  ckmismatch  200 with the digest of something else (a check text that matches no document)
  redirect    302 to the same address (a redirect loop)
"""
import argparse
import hashlib
import http.client
import http.server
import os
import random
import re
import socket
import ssl
import sys
import threading
import time

HOP_HEADERS = {"connection", "keep-alive", "transfer-encoding", "te", "trailer", "upgrade",
               "proxy-authenticate", "proxy-authorization"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--upstream", type=int, required=True, help="plain HTTP port of the web server")
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--fault", default="pass")
    ap.add_argument("--only", default="", help="regular expression of the paths that get the fault")
    ap.add_argument("--file", default="", help="body of the 'file' fault")
    ap.add_argument("--log", required=True)
    args = ap.parse_args()
    only = re.compile(args.only) if args.only else None
    log_lock = threading.Lock()
    stop = threading.Event()

    def log(fault, path):
        with log_lock, open(args.log, "a") as f:
            f.write(f"{fault} {path}\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def upstream(self):
            conn = http.client.HTTPConnection("127.0.0.1", args.upstream, timeout=30)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            conn.request("GET", self.path, headers=headers)
            res = conn.getresponse()
            body = res.read()
            out = [(k, v) for k, v in res.getheaders() if k.lower() not in HOP_HEADERS
                   and k.lower() != "content-length"]
            conn.close()
            return res.status, out, body

        def send(self, status, headers, body, announce=None):
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body) if announce is None else announce))
            self.end_headers()

        def do_GET(self):
            path = self.path.split("?")[0]
            fault = args.fault if (only is None or only.search(path)) else "pass"
            log(fault, path)
            if fault == "status500":
                body = b"<html><body>500 Internal Server Error</body></html>"
                self.send(500, [("Content-Type", "text/html")], body)
                self.wfile.write(body)
                return
            if fault == "redirect":
                self.send(302, [("Location", self.path)], b"")
                return
            if fault == "garbage":
                body = random.Random(path).randbytes(300000)
                self.send(200, [("Content-Type", "application/octet-stream")], body)
                self.wfile.write(body)
                return
            if fault == "file":
                with open(args.file, "rb") as f:
                    body = f.read()
                self.send(200, [("Content-Type", "application/octet-stream")], body)
                self.wfile.write(body)
                return
            if fault == "ckmismatch":
                body = hashlib.md5(b"no document has this text" + path.encode()).hexdigest().encode()
                self.send(200, [("Content-Type", "application/octet-stream")], body)
                self.wfile.write(body)
                return
            status, headers, body = self.upstream()
            if fault == "stall":
                self.send(status, headers, body)
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                # Bytes stop; the connection stays open until the client gives up.
                self.connection.settimeout(0.5)
                deadline = time.monotonic() + 120
                while time.monotonic() < deadline and not stop.is_set():
                    try:
                        if self.connection.recv(1) == b"":
                            break  # the client gave up
                    except socket.timeout:
                        continue
                    except (OSError, ssl.SSLError):
                        break
                self.close_connection = True
                return
            if fault == "truncate":
                self.send(status, headers, body[: len(body) // 2], announce=len(body))
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            self.send(status, headers, body)
            self.wfile.write(body)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", args.port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        stop.set()


if __name__ == "__main__":
    sys.exit(main())
