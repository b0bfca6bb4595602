#!/usr/bin/env python3
"""Writes the binary sample files of docs/formats.md into this folder: the pictures, the
embedded particle texture, the binary font, the sound and the builder documents.

  python3 docs/formats/make_samples.py

Run it again only to change a sample; the formats test loads the committed files. The
packed armature, UI file and scene are hero.json, ui.json and scene.json packed by the
build's editorpack tool:

  build/test/tools/editorpack/editorpack docs/formats/hero.json docs/formats/hero.csb
  build/test/tools/editorpack/editorpack docs/formats/ui.json docs/formats/ui.csb
  build/test/tools/editorpack/editorpack docs/formats/scene.json docs/formats/scene.csb
"""

import base64
import gzip
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

RED, GREEN, BLUE, WHITE, CLEAR = (255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255), (0, 0, 0, 0)


def png(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a), y from the top."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def cells(*colours, size=8, padding=2):
    """A strip of square cells of the given colours with clear padding between them."""
    def pixel(x, y):
        index, inside = divmod(x, size + padding)
        return colours[index] if inside < size else CLEAR
    return png(len(colours) * (size + padding) - padding, size, pixel)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# ---- the builder document's primitive encodings ----

def gamma(m):
    """Elias gamma code of m >= 1, bits from each byte's lowest, ended at a byte boundary."""
    n = m.bit_length() - 1
    bits = [0] * n + [1] + [(m >> i) & 1 for i in range(n - 1, -1, -1)]
    out = bytearray()
    for i in range(0, len(bits), 8):
        out.append(sum(bit << b for b, bit in enumerate(bits[i:i + 8])))
    return bytes(out)


def uint(value):
    return gamma(value + 1)


def sint(value):
    return gamma(value * 2 + 1 if value > 0 else -value * 2)


def real(value):
    """Tag 4 and a signed integer for whole numbers (the sample needs no others)."""
    assert value == int(value)
    return b"\4" + sint(int(value))


def builder_document():
    strings = ["STLayer", "contentSize", "STNode", "position", ""]
    s = {text: uint(i) for i, text in enumerate(strings)}
    head = b"ibcc" + uint(5) + b"\0" + uint(len(strings))
    head += b"".join(struct.pack(">H", len(t)) + t.encode() for t in strings)
    body = uint(0)        # no sequences
    body += sint(-1)      # no sequence plays at first
    # The root: a layer of 120 x 40 points, no animation, one child.
    body += s["STLayer"] + uint(0) + uint(0)
    body += uint(1) + uint(0) + uint(1) + s["contentSize"] + b"\0" + real(120) + real(40) + uint(0)
    body += uint(1)
    # The child: a node at (30, 20).
    body += s["STNode"] + uint(0) + uint(0)
    body += uint(1) + uint(0) + uint(0) + s["position"] + b"\0" + real(30) + real(20) + uint(0)
    body += uint(0)
    return head + body


def marker_document():
    """The smallest document the page walks through byte by byte: one node at (30, 20)."""
    strings = ["STNode", "position"]
    head = b"ibcc" + uint(5) + b"\0" + uint(len(strings))
    head += b"".join(struct.pack(">H", len(t)) + t.encode() for t in strings)
    body = uint(0)        # no sequences
    body += sint(-1)      # no sequence plays at first
    body += uint(0)       # the class: string 0, "STNode"
    body += uint(0)       # no member assignment
    body += uint(0)       # no animated sequences
    body += uint(1) + uint(0)                     # one regular property, no extra ones
    body += uint(0) + uint(1) + b"\0"            # type 0 (position), string 1, every platform
    body += real(30) + real(20) + uint(0)         # x, y, from the bottom-left corner
    body += uint(0)       # no children
    return head + body


def binary_font():
    """The binary form of font.fnt: info, common, one page and two characters."""
    def block(kind, data):
        return bytes([kind]) + struct.pack("<I", len(data)) + data
    info = struct.pack("<hBBHBBBBBBBB", 8, 0, 0, 100, 1, 0, 0, 0, 0, 1, 1, 0) + b"sample\0"
    common = struct.pack("<HHHHHBBBBB", 8, 8, 14, 8, 1, 0, 0, 0, 0, 0)
    pages = b"font.png\0"
    chars = b"".join(struct.pack("<IHHHHhhhBB", code, x, 0, 6, 8, 0, 0, 7, 0, 15)
                     for code, x in ((48, 0), (49, 8)))
    return b"BMF\3" + block(1, info) + block(2, common) + block(3, pages) + block(4, chars)


def wave():
    """80 samples of 8-bit mono sound at 8000 Hz: a square wave."""
    samples = bytes(200 if (i // 10) % 2 else 56 for i in range(80))
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(samples)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples)


# A burst of 30 particles for 0.2 s in gravity mode; the keys the reader takes.
BURST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>maxParticles</key><integer>30</integer>
    <key>duration</key><real>0.2</real>
    <key>emitterType</key><integer>0</integer>
    <key>particleLifespan</key><real>0.5</real>
    <key>particleLifespanVariance</key><real>0.1</real>
    <key>angle</key><real>90</real>
    <key>angleVariance</key><real>30</real>
    <key>speed</key><real>120</real>
    <key>speedVariance</key><real>20</real>
    <key>gravityx</key><real>0</real>
    <key>gravityy</key><real>-200</real>
    <key>radialAcceleration</key><real>0</real>
    <key>tangentialAcceleration</key><real>0</real>
    <key>sourcePositionx</key><real>0</real>
    <key>sourcePositiony</key><real>0</real>
    <key>sourcePositionVariancex</key><real>4</real>
    <key>sourcePositionVariancey</key><real>4</real>
    <key>startParticleSize</key><real>8</real>
    <key>startParticleSizeVariance</key><real>2</real>
    <key>finishParticleSize</key><real>2</real>
    <key>rotationStart</key><real>0</real>
    <key>rotationEnd</key><real>180</real>
    <key>startColorRed</key><real>1</real>
    <key>startColorGreen</key><real>0.8</real>
    <key>startColorBlue</key><real>0.2</real>
    <key>startColorAlpha</key><real>1</real>
    <key>finishColorRed</key><real>1</real>
    <key>finishColorGreen</key><real>0.2</real>
    <key>finishColorBlue</key><real>0</real>
    <key>finishColorAlpha</key><real>0</real>
    <key>blendFuncSource</key><integer>770</integer>
    <key>blendFuncDestination</key><integer>1</integer>
    <key>textureFileName</key><string>spark.png</string>
    <key>textureImageData</key><string>@TEXTURE@</string>
</dict>
</plist>
"""


def main():
    write("sheet.png", cells(RED, BLUE))
    write("font.png", png(14, 8, lambda x, y: WHITE if x < 6 or 8 <= x < 14 else CLEAR))
    write("font-binary.fnt", binary_font())
    write("charmap.png", cells(GREEN, WHITE, padding=0))
    write("tiles.png", cells(GREEN, BLUE, padding=0))
    write("tiles.gz", gzip.compress(cells(GREEN, BLUE, padding=0), mtime=0))
    write("arm.png", png(2, 2, lambda x, y: GREEN))
    write("skeleton.png", png(8, 8, lambda x, y: RED))
    write("card.sbi", builder_document())
    write("marker.sbi", marker_document())
    write("tone.wav", wave())
    # The particle list carries its texture: a 4 x 4 white square, gzipped, in Base64.
    embedded = base64.b64encode(gzip.compress(png(4, 4, lambda x, y: WHITE), mtime=0)).decode()
    write("burst.plist", BURST.replace("@TEXTURE@", embedded).encode())


if __name__ == "__main__":
    main()
