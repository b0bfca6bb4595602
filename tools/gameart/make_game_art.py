#!/usr/bin/env python3
"""Draws the bundled game's pictures and its sound, all made here from code.

  make_game_art.py GAME_DIR      writes GAME_DIR/res/{tiles,crate,button,button_pressed,digits}.png
                                 and GAME_DIR/res/tap.wav (the level, res/level.tmx, is text:
                                 edit it by hand)

Standard library only. The files are committed; run this again only to change them.
"""

import math
import os
import struct
import sys
import wave
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); y counts from the top."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def speckle(x, y, seed):
    """A fixed pseudo-random 0..1 per pixel, so the tiles are the same on every run."""
    return ((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)) % 1000 / 1000.0


def tile(kind, x, y):
    s = speckle(x, y, kind)
    if kind == 0:  # grass over soil: green on top, as the ground has always been
        if y < 24:
            shade = 0.8 + 0.2 * s
            return (int(60 * shade), int(170 * shade), int(60 * shade), 255)
        return (int(110 + 30 * s), int(80 + 20 * s), 40, 255)
    # kind 1: stone of the ledge
    edge = x in (0, 31) or y in (0, 31)
    v = 90 if edge else int(140 + 40 * s)
    return (v, v, v + 10, 255)


def crate(x, y):
    edge = x < 3 or x > 28 or y < 3 or y > 28
    brace = abs(x - y) < 2 or abs(x - (31 - y)) < 2
    if edge or brace:
        return (120, 70, 30, 255)
    return (210, 140, 60, 255)


def button(pressed):
    def pixel(x, y):
        dx, dy = x - 31.5, y - 31.5
        r = math.hypot(dx, dy)
        if r > 31:
            return (0, 0, 0, 0)
        # A white arrow pointing down: a crate falls when the button is pressed.
        arrow = (abs(dx) < 5 and -20 < dy < 6) or (6 <= dy < 22 and abs(dx) < 22 - dy)
        if arrow:
            return (255, 255, 255, 255)
        base = (150, 40, 40) if pressed else (220, 60, 60)
        if r > 28:
            base = tuple(c // 2 for c in base)
        return base + (255,)
    return pixel


# Digits 3 wide and 5 high, drawn 4 times larger in cells of 16 x 24.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]


def digits(x, y):
    cell, cx, cy = x // 16, (x % 16 - 2) // 4, (y - 2) // 4
    if 0 <= cx < 3 and 0 <= cy < 5 and (x % 16) >= 2 and y >= 2 and DIGITS[cell][cy * 3 + cx] == "1":
        return (255, 220, 80, 255)
    return (0, 0, 0, 0)


def write_tap(path):
    rate, seconds = 22050, 0.12
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        frequency = 440 + 440 * t / seconds
        envelope = min(1.0, t / 0.005) * (1 - t / seconds)
        frames += struct.pack("<h", int(12000 * envelope * math.sin(2 * math.pi * frequency * t)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    res = os.path.join(argv[0], "res")
    os.makedirs(res, exist_ok=True)
    write_png(os.path.join(res, "tiles.png"), 64, 32, lambda x, y: tile(x // 32, x % 32, y))
    write_png(os.path.join(res, "crate.png"), 32, 32, crate)
    write_png(os.path.join(res, "button.png"), 64, 64, button(False))
    write_png(os.path.join(res, "button_pressed.png"), 64, 64, button(True))
    write_png(os.path.join(res, "digits.png"), 160, 24, digits)
    write_tap(os.path.join(res, "tap.wav"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
