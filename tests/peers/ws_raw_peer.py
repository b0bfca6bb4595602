#!/usr/bin/python3
"""A raw WebSocket peer on 127.0.0.1 for the WebSocket client's tests.

Listens on a free port that it prints as "PORT <n>" on its first output line, serves one
connection at a time and reports on standard output, one line each:
  REQUEST <path> <Host header> <Origin header>
  PROTOCOLS <the Sec-WebSocket-Protocol header offered, or "-">
  FRAME <opcode> <fin 0|1> <masked 0|1> <length>
  CLOSE <the code of a close frame, or "-" when it carries none>
  EOF
Each connection is answered as --script says (a list of steps separated by ","):
  accept              reply 101 (selecting the first offered sub-protocol)
  deaf                reply 101, then never read or send again (the connection stays)
  noanswer            reply 101, read and report frames up to the client's close frame, and
                      never answer it: the connection stays until the client ends it
  echo[:MS[:N]]       reply 101, then read like noanswer, sending each data frame back as it
                      came (unmasked) before reading on, and pausing MS milliseconds after
                      each (default 0): a client that stops reading soon stops the peer
                      reading too; with N, after N data frames report "STOPPED" and never
                      read again (the connection stays)
  text:N / binary:N   send one text / binary frame of N bytes ("a".."z" repeated)
  three               send three text frames "one", "two", "three" in one write
  fragments           send "abc" (text, no FIN) and "def" (continuation, FIN) in one write
  not101              reply "400 Bad Request" and close
  hugeheader          reply 101 with a 1 MB header line
  silent              never answer
  reserved            send a frame with the reserved opcode 3
  masked              send a masked text frame
  rsv                 send a text frame with a reserved bit set
  continuation        send a continuation frame outside a fragmented message
  longping            send a ping of 126 bytes
  fragmentedping      send a ping without FIN
  ping                send a ping with the payload "ping"
  badaccept           reply 101 with a wrong Sec-WebSocket-Accept
  noupgrade           reply 101 without the Upgrade header
  otherprotocol       reply 101 selecting the sub-protocol "zzz", which nobody offers
  extension           reply 101 naming an extension
  huge                send a 20 MiB binary frame
  flood:N             send N text frames of 1000 bytes without pause
  closemidfrag        send "abc" (text, no FIN) and then a close frame
  reset               send a frame header announcing 100 bytes, 10 of them, then reset
  close               send a close frame (code 1000), and end the connection once the client
                      has answered it (or ended the connection itself)
  path                go on with the steps that the request path names ("/step,step,...")
  raw:HEX             send these bytes as they are (frames the test built)
  waitpong            wait until the client sends a pong
  fragmented:N:F[:K]  send one message of N bytes in frames of F bytes (K: text, the default,
                      or binary)
  endless:F           send a text frame without FIN, then continuation frames of F bytes
                      until the connection ends
  drop                close the connection without a close frame
  onmessage:N:F[:K]   answer every data frame the client sends with one message of N bytes
                      in frames of F bytes (0: one frame), built before the first answer
  wait[:S]            wait until the test writes a line "go" to the peer's standard input (one
                      line for each wait) and report "RELEASED go"; with S, after S seconds
                      without one report "RELEASED timeout" and end the connection
Exits when its standard input closes or after --lifetime seconds (only a backstop, far
beyond any test on a loaded machine).
"""
import argparse
import base64
import hashlib
import os
import socket
import struct
import sys
import threading
import time

from peer_output import say

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


ALPHABET = b"abcdefghijklmnopqrstuvwxyz"

# One release for each line "go" the test writes (the "wait" step).
GO = threading.Semaphore(0)


def payload(n, start=0):
    """Bytes start..start+n of "abc...zabc..." repeated."""
    k = start % 26
    return ((ALPHABET[k:] + ALPHABET[:k]) * (n // 26 + 1))[:n]


def frame(opcode, data, fin=True, mask=False, rsv=0):
    head = bytearray([(0x80 if fin else 0) | rsv | opcode])
    m = 0x80 if mask else 0
    n = len(data)
    if n < 126:
        head.append(m | n)
    elif n < 65536:
        head.append(m | 126)
        head += struct.pack(">H", n)
    else:
        head.append(m | 127)
        head += struct.pack(">Q", n)
    if mask:
        key = b"\x01\x02\x03\x04"
        head += key
        data = apply_mask(data, key)
    return bytes(head) + data


def apply_mask(data, key):
    """data XOR the 4-byte key repeated, as one big-number operation (a byte at a time is
    slow enough to hold up a peer that reads megabytes)."""
    n = len(data)
    if n == 0:
        return data
    keys = (key * (n // 4 + 1))[:n]
    return (int.from_bytes(data, "big") ^ int.from_bytes(keys, "big")).to_bytes(n, "big")


def read_exact(sock, n):
    buf = b""
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            return None
        buf += chunk
    return buf


def fragmented(n, size, binary, start=0, end=None):
    """Frames start/size to end/size of one message of n bytes in frames of `size` bytes
    (0: one frame), as one byte string."""
    if size <= 0 or size >= n:
        return frame(2 if binary else 1, payload(n))
    end = n if end is None else min(end, n)
    data = payload(end - start, start)
    parts = []
    for at in range(start, end, size):
        opcode = (2 if binary else 1) if at == 0 else 0
        parts.append(frame(opcode, data[at - start:at - start + size], fin=at + size >= n))
    return b"".join(parts)


def read_frames(sock, inbox=None, on_data=None):
    """Reports the client's frames; with an inbox (a list and a semaphore) also hands over
    each data frame, pong and close as (opcode, payload), and an end (None) when the
    connection ends; on_data(opcode, fin, payload) is called for each data frame."""
    try:
        report_frames(sock, inbox, on_data)
    except OSError:
        pass  # reset by the client
    finally:
        if inbox is not None:
            inbox[0].append(None)
            inbox[1].release()


def report_frames(sock, inbox, on_data=None):
    while True:
        head = read_exact(sock, 2)
        if head is None:
            return
        fin = head[0] >> 7
        opcode = head[0] & 0x0F
        masked = head[1] >> 7
        n = head[1] & 0x7F
        if n == 126:
            n = struct.unpack(">H", read_exact(sock, 2) or b"\0\0")[0]
        elif n == 127:
            n = struct.unpack(">Q", read_exact(sock, 8) or b"\0" * 8)[0]
        key = b"\0\0\0\0"
        if masked:
            key = read_exact(sock, 4)
            if key is None:
                return
        data = b""
        if n:
            data = read_exact(sock, n)
            if data is None:
                return
        data = apply_mask(data, key)
        say("FRAME %d %d %d %d" % (opcode, fin, masked, n))
        if on_data is not None and opcode in (0, 1, 2):
            on_data(opcode, fin, data)
        if inbox is not None and opcode in (1, 2, 8, 10):
            inbox[0].append((opcode, data))
            inbox[1].release()
        if opcode == 8:
            say("CLOSE %s" % (struct.unpack(">H", data[:2])[0] if len(data) >= 2 else "-"))
            return


def handshake_request(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(4096)
        if not chunk:
            return None
        data += chunk
    request = data.split(b"\r\n")[0].split(b" ")
    headers = {"path": request[1].decode() if len(request) > 1 else "-"}
    for line in data.split(b"\r\n")[1:]:
        if b":" in line:
            k, v = line.split(b":", 1)
            headers[k.strip().lower().decode()] = v.strip().decode()
    return headers


def serve(conn, steps):
    try:
        headers = handshake_request(conn)
        if headers is None:
            return
        say("REQUEST %s %s %s" % (headers["path"], headers.get("host", "-"), headers.get("origin", "-")))
        offered = headers.get("sec-websocket-protocol", "-")
        say("PROTOCOLS " + offered)
        key = headers.get("sec-websocket-key", "")
        accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
        reply = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: %s\r\n" % accept)
        if offered != "-":
            reply += "Sec-WebSocket-Protocol: %s\r\n" % offered.split(",")[0].strip()
        reader = None
        inbox = ([], threading.Semaphore(0))  # fed by the reader that "accept" starts
        fed = False
        replies = {
            "badaccept": reply.replace(accept, base64.b64encode(b"x" * 20).decode()),
            "noupgrade": reply.replace("Upgrade: websocket\r\n", ""),
            "otherprotocol": reply.split("Sec-WebSocket-Protocol")[0] + "Sec-WebSocket-Protocol: zzz\r\n",
            "extension": reply + "Sec-WebSocket-Extensions: permessage-deflate\r\n",
        }
        steps = list(steps)
        index = 0
        while index < len(steps):
            step = steps[index]
            index += 1
            name, _, arg = step.partition(":")
            if name == "accept":
                conn.sendall((reply + "\r\n").encode())
                reader = threading.Thread(target=read_frames, args=(conn, inbox), daemon=True)
                reader.start()
                fed = True
            elif name in replies:
                conn.sendall((replies[name] + "\r\n").encode())
                reader = threading.Thread(target=read_frames, args=(conn,), daemon=True)
                reader.start()
            elif name == "rsv":
                conn.sendall(frame(1, b"rsv", rsv=0x40))
            elif name == "continuation":
                conn.sendall(frame(0, b"lost"))
            elif name == "longping":
                conn.sendall(frame(9, b"p" * 126))
            elif name == "fragmentedping":
                conn.sendall(frame(9, b"p", fin=False))
            elif name == "ping":
                conn.sendall(frame(9, b"ping"))
            elif name == "text":
                conn.sendall(frame(1, payload(int(arg))))
            elif name == "binary":
                conn.sendall(frame(2, payload(int(arg))))
            elif name == "three":
                conn.sendall(frame(1, b"one") + frame(1, b"two") + frame(1, b"three"))
            elif name == "fragments":
                conn.sendall(frame(1, b"abc", fin=False) + frame(0, b"def"))
            elif name == "not101":
                conn.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                return
            elif name == "hugeheader":
                conn.sendall((reply + "X-Filler: " + "x" * (1 << 20) + "\r\n\r\n").encode())
            elif name == "silent":
                time.sleep(3600)
            elif name == "deaf":
                conn.sendall((reply + "\r\n").encode())
                time.sleep(3600)
            elif name == "noanswer":
                conn.sendall((reply + "\r\n").encode())
                read_frames(conn)
                while conn.recv(4096):
                    pass
            elif name == "echo":
                ms, _, stop = arg.partition(":")
                pause = float(ms) / 1000 if ms else 0
                echoed = [0]

                def echo(opcode, fin, data):
                    conn.sendall(frame(opcode, data, fin=bool(fin)))
                    if pause:
                        time.sleep(pause)
                    echoed[0] += 1
                    if stop and echoed[0] == int(stop):
                        say("STOPPED")
                        time.sleep(3600)

                conn.sendall((reply + "\r\n").encode())
                read_frames(conn, on_data=echo)
                while conn.recv(4096):
                    pass
            elif name == "reserved":
                conn.sendall(frame(3, b"zz"))
            elif name == "masked":
                conn.sendall(frame(1, b"masked", mask=True))
            elif name == "huge":
                total = 20 << 20
                conn.sendall(bytes([0x82, 127]) + struct.pack(">Q", total))
                block = payload(1 << 16)
                for _ in range(total // len(block)):
                    conn.sendall(block)
            elif name == "flood":
                block = frame(1, payload(1000)) * 100
                left = int(arg)
                while left > 0:
                    count = min(left, 100)
                    conn.sendall(block[:count * len(block) // 100])
                    left -= count
            elif name == "closemidfrag":
                conn.sendall(frame(1, b"abc", fin=False) + frame(8, struct.pack(">H", 1000)))
            elif name == "reset":
                conn.sendall(bytes([0x82, 100]) + payload(10))
                time.sleep(0.05)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                # Wake the frame reader first: a socket still in a blocking call is not
                # released by close.
                conn.shutdown(socket.SHUT_RD)
                if reader is not None:
                    reader.join(5)
                conn.close()
                return
            elif name == "path":
                steps[index:index] = [part for part in headers["path"][1:].split(",") if part]
            elif name == "raw":
                conn.sendall(bytes.fromhex(arg))
            elif name == "waitpong":
                while True:
                    inbox[1].acquire()
                    got = inbox[0].pop(0)
                    if got is None:
                        return
                    if got[0] == 10:
                        break
            elif name == "fragmented":
                n, _, rest = arg.partition(":")
                size, _, kind = rest.partition(":")
                n, size = int(n), int(size)
                # A megabyte or so at a time: a huge message is never held whole.
                step = n if size <= 0 or size >= n else max(size, 1 << 20) // size * size
                for start in range(0, n, step):
                    conn.sendall(fragmented(n, size, kind == "binary", start, start + step))
            elif name == "endless":
                size = int(arg)
                block = b"".join(frame(0, payload(size), fin=False) for _ in range(max(1, 65536 // (size + 14))))
                conn.sendall(frame(1, payload(size), fin=False))
                while True:
                    conn.sendall(block)
            elif name == "drop":
                time.sleep(0.05)
                conn.shutdown(socket.SHUT_RDWR)
                if reader is not None:
                    reader.join(5)
                return
            elif name == "onmessage":
                n, _, rest = arg.partition(":")
                size, _, kind = rest.partition(":")
                message = fragmented(int(n), int(size), kind == "binary")
                while True:
                    inbox[1].acquire()
                    got = inbox[0].pop(0)
                    if got is None:
                        return
                    if got[0] in (1, 2):
                        conn.sendall(message)
            elif name == "close":
                conn.sendall(frame(8, struct.pack(">H", 1000)))
                # The client's answer is reported before the connection ends.
                while fed:
                    inbox[1].acquire()
                    got = inbox[0].pop(0)
                    if got is None or got[0] == 8:
                        break
                return
            elif name == "wait":
                if GO.acquire(timeout=float(arg) if arg else None):
                    say("RELEASED go")
                else:
                    say("RELEASED timeout")
                    # Shut, not just closed: a frame reader still blocked in it would
                    # keep the connection up.
                    conn.shutdown(socket.SHUT_RDWR)
                    return
        if reader is not None:
            reader.join()
    except OSError:
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass
        say("EOF")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", default="accept")
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    steps = [s for s in args.script.split(",") if s]

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)  # a test may open dozens of sockets at once
    say("PORT %d" % server.getsockname()[1])

    def accept_loop():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve, args=(conn, steps), daemon=True).start()

    def read_input():
        while True:
            line = sys.stdin.readline()
            if not line:
                os._exit(0)  # the test is gone
            if line.strip() == "go":
                GO.release()

    threading.Thread(target=accept_loop, daemon=True).start()
    threading.Thread(target=read_input, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
