#!/usr/bin/python3
"""A WebSocket echo server on 127.0.0.1 for the WebSocket client's tests.

Prints "PORT <n>" on its first output line, then sends every text or binary message back
as it came. Selects the sub-protocol "chat" or "superchat" when the client offers one.
With --cert and --key it speaks TLS. Exits when its standard input closes or after
--lifetime seconds.
"""
import argparse
import asyncio
import os
import ssl
import sys
import threading

import websockets


async def echo(ws, path=None):
    try:
        async for message in ws:
            await ws.send(message)
    except websockets.ConnectionClosed:
        pass


async def run(args):
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    async with websockets.serve(echo, "127.0.0.1", 0, ssl=context, subprotocols=["chat", "superchat"],
                                max_size=None, compression=None) as server:
        port = next(iter(server.sockets)).getsockname()[1]
        sys.stdout.write("PORT %d\n" % port)
        sys.stdout.flush()
        await asyncio.sleep(args.lifetime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    asyncio.run(run(args))
    os._exit(0)


if __name__ == "__main__":
    main()
