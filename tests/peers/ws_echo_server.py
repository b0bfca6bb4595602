#!/usr/bin/python3
"""A WebSocket echo server on 127.0.0.1 for the WebSocket client's tests.

Prints "PORT <n>" on its first output line, then sends every text or binary message back
as it came. Selects the sub-protocol "chat" or "superchat" when the client offers one.
With --cert and --key it speaks TLS. Exits when its standard input closes or after
--lifetime seconds (only a backstop, far beyond any test on a loaded machine).

With --script it serves the script socket's tests instead: it answers every message with
a text telling what arrived ("text <n> <hex>" or "binary <n> <hex>"), except these texts:
  "?nul"        a text message "a", NUL, "b"
  "?binary"     a binary message of the bytes 0 and 255
  "?empty"      a binary message of no bytes
  "?emptytext"  a text message of no bytes
  "?fragments"  the text "fragmented" in three fragments ("frag", "men", "ted")
  "?binfragments"  the binary bytes 0, 1, 2, 255 in two fragments
  "?big N"      a binary message of N bytes (i mod 256 at i)
  "?protocols"  "protocols <the Sec-WebSocket-Protocol header offered>"

With --report it answers nothing and reports each connection on standard output, one line
each, every line beginning with the request path:
  <path> OPEN
  <path> text <n> <hex> / <path> binary <n> <hex>   a message that arrived
  <path> CLOSED <code>   the connection ended; the code of the client's close frame, or
                         1006 when none came
"""
import argparse
import asyncio
import os
import ssl
import sys
import threading

import websockets

from peer_output import say


async def echo(ws, path=None):
    try:
        async for message in ws:
            await ws.send(message)
    except websockets.ConnectionClosed:
        pass


def describe(message):
    if isinstance(message, str):
        data = message.encode("utf-8", "surrogateescape")
        return "text %d %s" % (len(data), data.hex())
    return "binary %d %s" % (len(message), message.hex())


async def script_peer(ws, path=None):
    try:
        async for message in ws:
            if message == "?nul":
                await ws.send("a\x00b")
            elif message == "?binary":
                await ws.send(b"\x00\xff")
            elif message == "?empty":
                await ws.send(b"")
            elif message == "?emptytext":
                await ws.send("")
            elif message == "?fragments":
                await ws.send(["frag", "men", "ted"])
            elif message == "?binfragments":
                await ws.send([b"\x00\x01", b"\x02\xff"])
            elif isinstance(message, str) and message.startswith("?big "):
                await ws.send(bytes(i % 256 for i in range(int(message[5:]))))
            elif message == "?protocols":
                await ws.send("protocols %s" % ws.request_headers.get("Sec-WebSocket-Protocol", ""))
            else:
                await ws.send(describe(message))
    except websockets.ConnectionClosed:
        pass


async def report_peer(ws, path=None):
    where = path or ws.path
    say("%s OPEN" % where)
    try:
        async for message in ws:
            say("%s %s" % (where, describe(message)))
    except websockets.ConnectionClosed:
        pass
    say("%s CLOSED %d" % (where, ws.close_code))


async def run(args):
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    handler = report_peer if args.report else script_peer if args.script else echo
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, subprotocols=["chat", "superchat"],
                                max_size=None, compression=None) as server:
        port = next(iter(server.sockets)).getsockname()[1]
        sys.stdout.write("PORT %d\n" % port)
        sys.stdout.flush()
        await asyncio.sleep(args.lifetime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=900)
    parser.add_argument("--script", action="store_true")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    asyncio.run(run(args))
    os._exit(0)


if __name__ == "__main__":
    main()
