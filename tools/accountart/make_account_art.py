#!/usr/bin/env python3
"""Draws the account platform's pictures, all made here from code.

  make_account_art.py BUNDLE_DIR    writes every picture of the platform's image bundle
                                    (ComPlatfrom/VADedAdedivuzResources.bundle) into BUNDLE_DIR

Standard library only. The files are committed; run this again only to change them.

Sizes are in points at scale 1 and are part of the screens' layout: the account login
button ("yjlogin2.png") is as tall as the field box beside it plus 4 and leaves the box
350 - its width - 37.5 wide; the OK button ("yjok.png") fits beside the resend button on
the code screens; the avatar frame ("yjiconframe.png") is a ring, clear where the avatar
shows.
"""

import os
import sys

# The same PNG writer as the bundled game's pictures.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gameart"))
from make_game_art import write_png  # noqa: E402


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))


def flat(colour):
    r, g, b = rgb(colour)
    return lambda x, y: (r, g, b, 255)


def coverage(inside, x, y, samples=4):
    """The share of pixel (x, y) for which inside(px, py) holds, sampled samples x samples."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def ring(size, inner, colour):
    """A ring of the given inner radius out to the picture's edge; clear inside and outside."""
    r, g, b = rgb(colour)
    c = size / 2.0
    def inside(px, py):
        d2 = (px - c) ** 2 + (py - c) ** 2
        return inner * inner <= d2 <= c * c
    return lambda x, y: (r, g, b, round(255 * coverage(inside, x, y)))


def person_badge(x, y):
    """The floating menu's item: a blue disc with a light head and shoulders."""
    blue, light, clear = (0x34, 0x98, 0xDB, 255), (0xEB, 0xEB, 0xEB, 255), (0, 0, 0, 0)
    cx, cy = x + 0.5, y + 0.5
    if (cx - 20) ** 2 + (cy - 20) ** 2 > 19.5 ** 2:
        return clear
    if (cx - 20) ** 2 + (cy - 15.5) ** 2 <= 6 ** 2:
        return light
    if 23 <= y <= 31 and abs(cx - 20) <= (8 if y <= 25 else 9 if y <= 29 else 10):
        return light
    return blue


# name: (width, height, pixel function)
PICTURES = {
    "yjadtemplate1.png": (300, 200, flat("5A78A0")),
    "yjadtemplate2.png": (300, 200, flat("A0785A")),
    "yjbackbutton.png": (30, 30, flat("B4B4B4")),
    "yjbindtel.png": (150, 40, flat("3C8CDC")),
    "yjcamera.png": (60, 60, flat("FFFFFF")),
    "yjcameraflash1.png": (30, 30, flat("FFFFFF")),
    "yjcameraflash2.png": (30, 30, flat("FFFFAA")),
    "yjcameraflash3.png": (30, 30, flat("AAAAAA")),
    "yjcameraswitch.png": (30, 30, flat("FFFFFF")),
    "yjcancel.png": (30, 30, flat("B4B4B4")),
    "yjfloatwindow.png": (55, 55, flat("E6823C")),
    "yjicon.png": (60, 60, flat("D2A050")),
    # Laid over the 60-point default avatar: a 3-point rim of it shows inside the avatar's
    # circle; larger avatars show the ring whole.
    "yjiconframe.png": (80, 80, ring(80, 27, "888888")),
    "yjitem0.png": (40, 40, person_badge),
    "yjlock.png": (20, 20, flat("B4B4B4")),
    "yjlogin1.png": (150, 40, flat("E6823C")),
    # Beside the 90-point field box of the account login screen: the box is 222.5 wide.
    "yjlogin2.png": (90, 94, flat("E6823C")),
    # Right-aligned beside the 90-point resend button on the code screens, centred elsewhere.
    "yjok.png": (150, 40, flat("3C8CDC")),
    "yjotheraccount.png": (150, 40, flat("5A5A5A")),
    "yjquickregister.png": (150, 40, flat("3C8CDC")),
    "yjresetsend1.png": (90, 35, flat("3C8CDC")),
    "yjresetsend2.png": (90, 35, flat("787878")),
    "yjselectip.png": (15, 10, flat("B4B4B4")),
    "yjselecttipdown.png": (15, 10, flat("B4B4B4")),
    "yjset.png": (30, 30, flat("B4B4B4")),
    "yjsnap.png": (70, 70, flat("FFFFFF")),
    "yjswtichaccount.png": (100, 30, flat("3C8CDC")),
    "yjtelregister.png": (150, 40, flat("3C8CDC")),
    "yjtype1.png": (20, 20, flat("50A0D2")),
    "yjtype2.png": (20, 20, flat("50D2A0")),
    "yjtype3.png": (20, 20, flat("D25050")),
}


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[0], exist_ok=True)
    for name, (width, height, pixel) in sorted(PICTURES.items()):
        write_png(os.path.join(argv[0], name), width, height, pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
