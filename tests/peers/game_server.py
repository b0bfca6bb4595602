#!/usr/bin/python3
"""A local game server for the tests of the game's TCP client.

Speaks the game framing (8-byte header: protocol number as signed 32-bit, body length as
unsigned 32-bit, both little-endian; then the body) on 127.0.0.1, on a free port that it
prints as "PORT <n>" on its first output line. Exits when its standard input closes or
after --lifetime seconds, whichever comes first.

Incoming packets may be required to follow a prefix (--prefix): the prefix is stripped;
a packet without it gets a push of protocol 9901 ("bad prefix") and the connection closes.
With --push-back PROTO the body of every notify is also sent back, as a push of protocol
PROTO (what a server's own pushes look like to a client).

Protocol numbers:
  9000         a command (body text, below); no reply
  5000..5999   a notify: counted, no reply
  anything else  a request: answered in order with the same protocol number and body

Commands (per connection, in stream order with everything else):
  bytewise            write every later outgoing packet one byte per send
  coalesce N          hold the next N outgoing packets and write them in one send
  silent              never answer requests from now on
  push PROTO BODY     send a packet with that protocol number and body
  count               push 9002 with "<requests> <notifies>" received so far
  close-mid           write a header announcing 10 bytes and 3 of them, then close
  oversized LEN       write a header announcing LEN bytes (and 4 bytes of body), keep open
  close               close the connection
  reset               close with a reset (RST)
  hold-read           stop reading this connection until a release has come
  release             lets every held connection read again (on any connection)
"""
import argparse
import os
import socket
import struct
import sys
import threading
import time

CMD = 9000
RELEASED = threading.Event()


def pack(proto, body):
    return struct.pack("<iI", proto, len(body)) + body


class Client(threading.Thread):
    def __init__(self, sock, prefix, push_back=None):
        super().__init__(daemon=True)
        self.sock = sock
        self.prefix = prefix
        self.push_back = push_back
        self.buf = b""
        self.bytewise = False
        self.coalesce = 0
        self.held = []
        self.silent = False
        self.requests = 0
        self.notifies = 0
        self.closed = False

    def write(self, data):
        if self.coalesce > 0:
            self.held.append(data)
            self.coalesce -= 1
            if self.coalesce == 0:
                self.sock.sendall(b"".join(self.held))
                self.held = []
            return
        if self.bytewise:
            for i in range(len(data)):
                self.sock.sendall(data[i:i + 1])
                time.sleep(0.001)
        else:
            self.sock.sendall(data)

    def command(self, text):
        parts = text.split(" ", 2)
        name = parts[0]
        if name == "bytewise":
            self.bytewise = True
        elif name == "coalesce":
            self.coalesce = int(parts[1])
        elif name == "silent":
            self.silent = True
        elif name == "push":
            body = parts[2].encode() if len(parts) > 2 else b""
            self.write(pack(int(parts[1]), body))
        elif name == "count":
            self.write(pack(9002, ("%d %d" % (self.requests, self.notifies)).encode()))
        elif name == "close-mid":
            self.sock.sendall(struct.pack("<iI", 77, 10) + b"abc")
            self.close()
        elif name == "oversized":
            self.sock.sendall(struct.pack("<iI", 78, int(parts[1])) + b"abcd")
        elif name == "close":
            self.close()
        elif name == "reset":
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close()
        elif name == "hold-read":
            RELEASED.wait()
        elif name == "release":
            RELEASED.set()

    def close(self):
        if not self.closed:
            self.closed = True
            try:
                self.sock.close()
            except OSError:
                pass

    def handle(self):
        while not self.closed:
            p = len(self.prefix)
            if len(self.buf) < p + 8:
                return
            if self.buf[:p] != self.prefix:
                self.write(pack(9901, b"bad prefix"))
                self.close()
                return
            proto, length = struct.unpack("<iI", self.buf[p:p + 8])
            if len(self.buf) < p + 8 + length:
                return
            body = self.buf[p + 8:p + 8 + length]
            self.buf = self.buf[p + 8 + length:]
            if proto == CMD:
                self.command(body.decode())
            elif 5000 <= proto <= 5999:
                self.notifies += 1
                if self.push_back is not None:
                    self.write(pack(self.push_back, body))
            else:
                self.requests += 1
                if not self.silent:
                    self.write(pack(proto, body))

    def run(self):
        try:
            while not self.closed:
                data = self.sock.recv(65536)
                if not data:
                    break
                self.buf += data
                self.handle()
        except OSError:
            pass
        self.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", default="")
    ap.add_argument("--lifetime", type=float, default=120.0)
    ap.add_argument("--push-back", type=int, default=None)
    args = ap.parse_args()

    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(64)
    sys.stdout.write("PORT %d\n" % srv.getsockname()[1])
    sys.stdout.flush()

    def accept_loop():
        while True:
            try:
                sock, _ = srv.accept()
            except OSError:
                return
            Client(sock, args.prefix.encode(), args.push_back).start()

    threading.Thread(target=accept_loop, daemon=True).start()

    def wait_stdin():
        try:
            while sys.stdin.buffer.read(1):
                pass
        except OSError:
            pass
        os._exit(0)

    threading.Thread(target=wait_stdin, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
