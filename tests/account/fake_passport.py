#!/usr/bin/python3
"""The account tests' fake passport server.

Listens on 127.0.0.1 on a free port, printed as "PORT <n>" first. For every request it
prints "REQ <method> <target> <body length> <sign>", where sign is "ok" when the query's
signature is the one this script computes with --key, "bad" when not, "none" when the
target has no "/?". The first path word picks the reply:

  /json/...        200 {"isok":0,"uid":"9","Token":"t"}
  /quick/...       a one-tap account for regquick ({"isok":0,"acc":"YJ10000001","pwd":"pw123456",
                   "nick":"玩家"}), a login reply with "nick" for anything else
  /isoktext/...    200 {"isok":"117","tel":"138"}
  /gated/...       the same, once a line "RELEASE" has come on standard input
  /array/...       200 [1,2]
  /empty/...       200 {}
  /html500/...     500 with an HTML page        /html200/...   200 with an HTML page
  /truncated/...   200, Content-Length 100, 10 bytes, then close
  /close/...       closes the connection without a reply
  /hold/...        never answers; prints "CLOSED" when the client closes the connection
  /avatar/...      200 with the bytes of --avatar        /avatar404/...  404 with them
  /avatarcut/...   the first half of those bytes, with a Content-Length of the whole
  /avatarfit/...   those bytes grown by a private PNG chunk to exactly 8 MiB
  /avatarbig/...   the same, 8 MiB + 1 byte
  /slowavatar/...  waits until an /avatar/ reply has been sent, then answers those bytes
                   grown by a small private chunk; prints "CLOSED" when the client closes
  /big/...         200 with a JSON object of 1 MiB + 1 byte  /fit/... one of exactly 1 MiB
  /to-json/REST    302 to /json/REST            /loop/...      302 to itself
  /to-json-big/REST  302 to /json/REST with a body of 1 MiB + 1 byte
  /uimg/...        200 {"isok":0,"img":"http://127.0.0.1:<port>/avatar/up.png"} (an accepted upload)
  /uimgnoimg/...   200 {"isok":0}      /uimgftp/...  {"isok":0,"img":"ftp://127.0.0.1/up.png"}
  /uimgnum/...     200 {"isok":0,"img":7}            /uimg116/...  {"isok":116}
  /to-file/...     302 to file:///etc/hostname  /to-plain/REST 302 to --plain-origin/json/REST
  /to-far/REST     302 to --far-origin/json/REST (an address off this machine, never reached)
  /to-location/HEX/...  302 with the Location whose bytes HEX spells out in hexadecimal

With --cert and --keyfile it speaks TLS with that certificate.
Exits when its standard input closes or after --lifetime seconds.
"""
import argparse
import hashlib
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

KEY = ""
AVATAR = b""
PLAIN_ORIGIN = ""
FAR_ORIGIN = ""
PRINT_LOCK = threading.Lock()
AVATAR_SENT = threading.Event()
# Set by a "RELEASE" line on standard input: the /gated/ replies wait for it.
RELEASED = threading.Event()
UPLOAD_REPLIES = {
    "uimgnoimg": b'{"isok":0}',
    "uimgftp": b'{"isok":0,"img":"ftp://127.0.0.1/up.png"}',
    "uimgnum": b'{"isok":0,"img":7}',
    "uimg116": b'{"isok":116}',
}


def grown_png(png, size):
    """png with a private ancillary chunk after IHDR so that it is size bytes long."""
    head, tail = png[:33], png[33:]
    data = b"\0" * (size - len(png) - 12)
    chunk = b"stGe" + data
    return head + len(data).to_bytes(4, "big") + chunk + zlib.crc32(chunk).to_bytes(4, "big") + tail


def wait_for_close(connection):
    connection.settimeout(0.5)
    deadline = time.time() + 60
    while time.time() < deadline:
        try:
            if not connection.recv(1):
                break
        except socket.timeout:
            continue
        except OSError:
            break
    say("CLOSED")


def say(line):
    with PRINT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def signature_state(target):
    mark = target.find("/?")
    if mark < 0:
        return "none"
    text = urllib.parse.unquote(target[mark + 2:], errors="surrogateescape")
    cut = text.rfind("&sign=")
    if cut < 0:
        return "bad"
    query, sent = text[:cut], text[cut + len("&sign="):]
    pieces = sorted(query.lower().split("&"), key=lambda p: p.encode("utf-8", "surrogateescape"))
    expected = hashlib.md5(("".join(pieces) + KEY).encode("utf-8", "surrogateescape")).hexdigest()
    return "ok" if sent == expected else "bad"


class PassportHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, code, body, content_type="application/json", length=None):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        say("REQ %s %s %d %s" % (self.command, self.path, length, signature_state(self.path)))
        word = self.path.strip("/").split("/")[0]
        rest = self.path[len(word) + 2:]
        html = b"<html><body>Bad Gateway</body></html>"
        if word == "json":
            self._send(200, b'{"isok":0,"uid":"9","Token":"t"}')
        elif word == "quick":
            if rest.startswith("regquick/"):
                self._send(200, '{"isok":0,"acc":"YJ10000001","pwd":"pw123456","nick":"玩家"}'.encode())
            else:
                self._send(200, '{"isok":0,"uid":"9","Token":"t","nick":"玩家"}'.encode())
        elif word == "uimg":
            url = "http://127.0.0.1:%d/avatar/up.png" % self.server.server_address[1]
            self._send(200, ('{"isok":0,"img":"%s"}' % url).encode())
        elif word in UPLOAD_REPLIES:
            self._send(200, UPLOAD_REPLIES[word])
        elif word in ("isoktext", "gated"):
            if word == "gated":
                RELEASED.wait(60)
            self._send(200, b'{"isok":"117","tel":"138"}')
        elif word in ("big", "fit"):
            head, tail = b'{"isok":0,"pad":"', b'"}'
            size = (1 << 20) + (1 if word == "big" else 0)
            self._send(200, head + b"x" * (size - len(head) - len(tail)) + tail)
        elif word == "array":
            self._send(200, b"[1,2]")
        elif word == "empty":
            self._send(200, b"{}")
        elif word == "html500":
            self._send(500, html, "text/html")
        elif word == "html200":
            self._send(200, html, "text/html")
        elif word == "truncated":
            self._send(200, b'{"isok":0,', length=100)
            self.close_connection = True
        elif word == "close":
            self.close_connection = True
        elif word == "hold":
            wait_for_close(self.connection)
            self.close_connection = True
        elif word == "avatar":
            self._send(200, AVATAR, "image/png")
            AVATAR_SENT.set()
        elif word in ("avatarfit", "avatarbig"):
            self._send(200, grown_png(AVATAR, (8 << 20) + (1 if word == "avatarbig" else 0)), "image/png")
        elif word == "slowavatar":
            AVATAR_SENT.wait(30)
            self._send(200, grown_png(AVATAR, len(AVATAR) + 64), "image/png")
            wait_for_close(self.connection)
            self.close_connection = True
        elif word == "avatar404":
            self._send(404, AVATAR, "image/png")
        elif word == "avatarcut":
            self._send(200, AVATAR[: len(AVATAR) // 2], "image/png", length=len(AVATAR))
            self.close_connection = True
        elif word in ("to-json", "to-json-big", "loop", "to-file", "to-plain", "to-far"):
            target = {"to-json": "/json/" + rest, "to-json-big": "/json/" + rest, "loop": self.path,
                      "to-file": "file:///etc/hostname", "to-plain": PLAIN_ORIGIN + "/json/" + rest,
                      "to-far": FAR_ORIGIN + "/json/" + rest}[word]
            body = b"m" * ((1 << 20) + 1) if word == "to-json-big" else b"moved.\n"
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif word == "to-location":
            self.send_response(302)
            self.send_header("Location", bytes.fromhex(rest.split("/")[0]).decode("latin-1"))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self._send(404, b"{}")


def main():
    global KEY, AVATAR, PLAIN_ORIGIN, FAR_ORIGIN
    parser = argparse.ArgumentParser()
    parser.add_argument("--key", default="")
    parser.add_argument("--avatar", default="")
    parser.add_argument("--plain-origin", default="")
    parser.add_argument("--far-origin", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--keyfile", default="")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    KEY = args.key
    PLAIN_ORIGIN = args.plain_origin
    FAR_ORIGIN = args.far_origin
    if args.avatar:
        with open(args.avatar, "rb") as f:
            AVATAR = f.read()
    server = ThreadingHTTPServer(("127.0.0.1", 0), PassportHandler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.keyfile)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    say("PORT %d" % server.server_address[1])
    stop = threading.Event()

    def read_input():
        for line in sys.stdin:
            if line.strip() == "RELEASE":
                RELEASED.set()
        stop.set()

    threading.Thread(target=read_input, daemon=True).start()
    stop.wait(args.lifetime)
    server.shutdown()


if __name__ == "__main__":
    main()
