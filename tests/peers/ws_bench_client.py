#!/usr/bin/python3
"""The baseline client for the WebSocket benchmark: the same exchanges as the engine's
client, against the same echo server.

  roundtrip URL N      N round trips of a 32-byte text; prints "RESULT <median_us> <p99_us>"
  throughput URL N     N texts of 2 KB sent, then all echoes read; prints "RESULT <seconds>"
"""
import asyncio
import sys
import time

import websockets


async def roundtrip(url, n):
    async with websockets.connect(url, compression=None) as ws:
        message = "x" * 32
        times = []
        for _ in range(n):
            start = time.perf_counter()
            await ws.send(message)
            await ws.recv()
            times.append((time.perf_counter() - start) * 1e6)
        times.sort()
        print("RESULT %.1f %.1f" % (times[len(times) // 2], times[min(len(times) - 1, len(times) * 99 // 100)]))


async def throughput(url, n):
    async with websockets.connect(url, compression=None, max_queue=None) as ws:
        message = "y" * 2048
        start = time.perf_counter()

        async def sender():
            for _ in range(n):
                await ws.send(message)

        task = asyncio.ensure_future(sender())
        for _ in range(n):
            await ws.recv()
        await task
        print("RESULT %.4f" % (time.perf_counter() - start))


def main():
    mode, url, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    asyncio.run(roundtrip(url, n) if mode == "roundtrip" else throughput(url, n))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
