#!/usr/bin/python3
"""A local HTTP server for the tests of the HTTP client and the asset updater.

Listens on 127.0.0.1 on a free port that it prints as "PORT <n>" on its first output
line. Exits when its standard input closes or after --lifetime seconds, whichever comes
first. Files under --root are served at /files/<name>.

Paths (any method):
  /ok                 200, body "hello"
  /bytes/N            200, N bytes of "x" with Content-Length
  /status/N           status N, body "status N"
  /redirect           302 to /ok            /loop       302 to itself, forever
  /to-file            302 to file:///etc/hostname     /to-ftp     302 to ftp://127.0.0.1:1/x
  /echo               200, body: the method, one line per header in arrival order, an
                      empty line, then the request body
  /nolength           200 without Content-Length: 4 chunks of 1000 bytes, 0.2 s apart,
                      then close
  /drip...            200, Content-Length 10, one byte every 2 s
  /stall              reads the request and never answers
  /late/S             200, body "late", S seconds after the request, unless the client
                      hangs up first; prints "LATE <path> waiting" once it has the request,
                      then "LATE <path> hung up" or "LATE <path> answered" (the path with
                      its query, so a test tells its requests apart)
  /trickle            200 without Content-Length: 4 bytes a second that never end;
                      prints "TRICKLE <path> started", and "TRICKLE <path> hung up" once
                      the client has gone
  /stream...          200 without Content-Length: a byte every 2 ms that never ends (any
                      path below it too); prints "STREAM <path> started", and "STREAM
                      <path> hung up" once the client has gone
  /flood/N            200, Content-Length N, N bytes of "f" written as fast as they go
  /flood-stream/N     the same without Content-Length, then close
  /truncated          200, Content-Length 100, 10 bytes, then close
  /bigheader          200 with one header line of 300 KB
  /raw/NAME           one of the replies of RAW below, written byte for byte, then close
"""
import argparse
import os
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


# Replies written byte for byte, for the script request object's header and status rules.
RAW = {
    "sample": b"HTTP/1.1 200 OK\r\nX-N: v\r\nContent-Length: 4\r\n\r\nab\x00c",
    "data.json": b"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"a\":1}\x00z",
    "noreason": b"HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok",
    "words": b"HTTP/1.1 200 Very Good Indeed\r\nContent-Length: 0\r\n\r\n",
    "nocolon": b"HTTP/1.1 200 OK\r\nX-A: 1\r\nno colon here\r\nX-B:2\r\nX-A: 3\r\nContent-Length: 0\r\n\r\n",
    "nul-header": b"HTTP/1.1 200 OK\r\nX-Z: a\x00b\r\nContent-Length: 0\r\n\r\n",
    "204": b"HTTP/1.1 204 No Content\r\nX-E: e\r\n\r\n",
    "404": b"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnah",
    "201": b"HTTP/1.1 201 Created\r\nContent-Length: 4\r\n\r\nmade",
}


REPORT_LOCK = threading.Lock()


def report(line):
    with REPORT_LOCK:
        print(line, flush=True)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def _reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _handle(self):
        body = self._body()
        path = self.path.split("?", 1)[0]
        if path == "/ok":
            self._reply(200, b"hello")
        elif path.startswith("/bytes/"):
            self._reply(200, b"x" * int(path[len("/bytes/"):]))
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self._reply(code, ("status %d" % code).encode())
        elif path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            try:
                with open(os.path.join(self.root, name), "rb") as f:
                    data = f.read()
            except OSError:
                self._reply(404, b"no such file")
                return
            self._reply(200, data)
        elif path == "/redirect":
            self._reply(302, b"moved", [("Location", "/ok")])
        elif path == "/loop":
            self._reply(302, b"again", [("Location", "/loop")])
        elif path == "/to-file":
            self._reply(302, b"", [("Location", "file:///etc/hostname")])
        elif path == "/to-ftp":
            self._reply(302, b"", [("Location", "ftp://127.0.0.1:1/x")])
        elif path == "/echo":
            lines = [self.command] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
            self._reply(200, ("\n".join(lines) + "\n\n").encode() + body)
        elif path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            for _ in range(4):
                self.wfile.write(b"n" * 1000)
                self.wfile.flush()
                time.sleep(0.2)
            self.close_connection = True
        elif path.startswith("/drip"):
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            for _ in range(10):
                self.wfile.write(b"d")
                self.wfile.flush()
                time.sleep(2)
        elif path == "/trickle":
            self._endless("TRICKLE", b"1.2.", 1)
        elif path.startswith("/stream"):
            self._endless("STREAM", b"s", 0.002)
        elif path.startswith("/flood/") or path.startswith("/flood-stream/"):
            total = int(path.rsplit("/", 1)[1])
            self.send_response(200)
            if path.startswith("/flood/"):
                self.send_header("Content-Length", str(total))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"f" * (1 << 20)
            while total > 0:
                self.wfile.write(chunk[:min(total, len(chunk))])
                total -= min(total, len(chunk))
            self.close_connection = True
        elif path.startswith("/late/"):
            self._late(float(path[len("/late/"):]))
        elif path == "/stall":
            time.sleep(60)
            self.close_connection = True
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"t" * 10)
            self.wfile.flush()
            self.close_connection = True
        elif path.startswith("/raw/") and path[len("/raw/"):] in RAW:
            self.wfile.write(RAW[path[len("/raw/"):]])
            self.wfile.flush()
            self.close_connection = True
        elif path == "/bigheader":
            self.send_response(200)
            self.send_header("X-Big", "b" * (300 * 1024))
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        else:
            self._reply(404, b"not found")

    def _endless(self, name, piece, interval):
        """200 without Content-Length: `piece` every `interval` seconds until the client goes."""
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        report("%s %s started" % (name, self.path))
        try:
            while True:
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(interval)
        except OSError:
            report("%s %s hung up" % (name, self.path))
            self.close_connection = True

    def _late(self, seconds):
        report("LATE %s waiting" % self.path)
        # A client that hangs up makes the connection readable, with nothing to read.
        readable, _, _ = select.select([self.connection], [], [], seconds)
        try:
            gone = bool(readable) and not self.connection.recv(1, socket.MSG_PEEK)
        except OSError:
            gone = True  # reset
        if gone:
            report("LATE %s hung up" % self.path)
            self.close_connection = True
            return
        self._reply(200, b"late")
        report("LATE %s answered" % self.path)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def watch_stdin():
        try:
            sys.stdin.buffer.read()
        except Exception:
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
