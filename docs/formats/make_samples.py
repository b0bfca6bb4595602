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
    """Tag 4 and a signed integer for whole numbers (the samples need no others)."""
    assert value == int(value)
    return b"\4" + sint(int(value))


def number(value):
    """The shortest form of a number: its own tag for 0, 1, -1 and 0.5, else tag 4 and a
    signed integer for a whole number, else tag 5 and a 32-bit float."""
    tags = {0: b"\0", 1: b"\1", -1: b"\2", 0.5: b"\3"}
    if value in tags:
        return tags[value]
    if value == int(value):
        return real(value)
    return b"\5" + struct.pack("<f", value)


class Document:
    """A builder document under construction: strings are numbered in order of first use."""

    def __init__(self, script_controlled=False):
        self.script_controlled = script_controlled
        self.strings = []

    def name(self, text):
        if text not in self.strings:
            self.strings.append(text)
        return uint(self.strings.index(text))

    def sequence(self, duration, name, seq_id, chained=-1, callbacks=(), sounds=()):
        """callbacks: (time, name, target type); sounds: (time, file, pitch, pan, gain)."""
        out = number(duration) + self.name(name) + uint(seq_id) + sint(chained)
        out += uint(len(callbacks))
        for time, callback, target in callbacks:
            out += number(time) + self.name(callback) + uint(target)
        out += uint(len(sounds))
        for time, file, pitch, pan, gain in sounds:
            out += number(time) + self.name(file) + number(pitch) + number(pan) + number(gain)
        return out

    def prop(self, kind, name, value):
        """A property of every platform; value: its bytes (see the helpers below)."""
        return uint(kind) + self.name(name) + b"\0" + value

    def text(self, value):
        return self.name(value)

    def node(self, cls, props=(), children=(), member=None, controller="", animated=()):
        """member: (assignment type, name) or None; animated: (sequence id, [(property
        name, type, [(time, easing, value bytes)])])."""
        out = self.name(cls)
        if self.script_controlled:
            out += self.name(controller)
        out += uint(member[0]) + self.name(member[1]) if member else uint(0)
        out += uint(len(animated))
        for seq_id, properties in animated:
            out += uint(seq_id) + uint(len(properties))
            for name, kind, keyframes in properties:
                out += self.name(name) + uint(kind) + uint(len(keyframes))
                for time, easing, value in keyframes:
                    out += number(time) + uint(easing) + value
        out += uint(len(props)) + uint(0) + b"".join(props)
        out += uint(len(children)) + b"".join(children)
        return out

    def build(self, sequences, autoplay, root):
        """The header and string table, then the sequences, the autoplay id and the root."""
        head = b"ibcc" + uint(5) + (b"\1" if self.script_controlled else b"\0") + uint(len(self.strings))
        head += b"".join(struct.pack(">H", len(t.encode())) + t.encode() for t in self.strings)
        return head + uint(len(sequences)) + b"".join(sequences) + sint(autoplay) + root


def xy(x, y, kind=None):
    """Two numbers, and the position, size or scale type when one is given."""
    return number(x) + number(y) + (uint(kind) if kind is not None else b"")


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


def pulse_document():
    """A node at (10, 20), assigned to the owner as "pulse", with one sequence "pulse" of one
    second that moves it to (70, 20); the sequence is the one to play at first."""
    d = Document()
    sequence = d.sequence(1, "pulse", 0)
    keyframes = [(0, 1, xy(10, 20)), (1, 1, xy(70, 20))]
    root = d.node("STNode", member=(2, "pulse"), animated=[(0, [("position", 0, keyframes)])],
                  props=[d.prop(0, "position", xy(10, 20, 0))])
    return d.build([sequence], 0, root)


def panel_document():
    """A script-controlled layer with a menu item, a button, two labels, two sprites, a node
    with properties under names no class reads, and pulse.sbi nested under the name
    pulse.png."""
    d = Document(script_controlled=True)
    item = d.node("STMenuItemImage", member=(2, "okItem"),
                  props=[d.prop(6, "tag", sint(7)), d.prop(21, "block", d.text("onOk") + uint(2))])
    button = d.node("STControlButton", member=(1, "button"),
                    props=[d.prop(24, "title|1", d.text("OK")),
                           d.prop(25, "stControl", d.text("onPress") + uint(2) + uint(1)),
                           d.prop(25, "whenever", d.text("onAny") + uint(1) + uint(64))])
    ttf = d.node("STLabelTTF", props=[d.prop(18, "string", d.text("Hi")), d.prop(26, "fontSize", number(12) + uint(0))])
    bitmap = d.node("STLabelBMFont", props=[d.prop(17, "fntFile", d.text("font.fnt")), d.prop(18, "string", d.text("10"))])
    missing = d.node("STSprite", props=[d.prop(10, "displayFrame", d.text("") + d.text("nothere.png"))])
    tiles = d.node("STSprite", props=[d.prop(10, "displayFrame", d.text("") + d.text("tiles.png"))])
    odd = d.node("STNode", props=[d.prop(0, "offset", xy(5, 6, 0)), d.prop(4, "zoom", xy(2, 2, 0))])
    nested = d.node("SBFile", member=(2, "pulse"), props=[d.prop(23, "sbFile", d.text("pulse.png"))])
    root = d.node("STLayer", controller="Panel", props=[d.prop(1, "contentSize", xy(200, 100, 0))],
                  children=[item, button, ttf, bitmap, missing, tiles, odd, nested])
    return d.build([], -1, root)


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
    write("pulse.sbi", pulse_document())
    write("panel.sbi", panel_document())
    write("tone.wav", wave())
    # The particle list carries its texture: a 4 x 4 white square, gzipped, in Base64.
    embedded = base64.b64encode(gzip.compress(png(4, 4, lambda x, y: WHITE), mtime=0)).decode()
    write("burst.plist", BURST.replace("@TEXTURE@", embedded).encode())


if __name__ == "__main__":
    main()
