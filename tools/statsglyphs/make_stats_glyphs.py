#!/usr/bin/env python3
"""Draws the statistics display's glyph image: one row of 12 x 32 pixel cells holding the
characters "." to "~" in code order, white on transparent, in DejaVu Sans Mono (Debian's
fonts-dejavu-core) through ImageMagick's FreeType renderer.

The output is committed (stage/scene/StatsGlyphs.png) and embedded into the engine at
build time, so builds do not depend on ImageMagick or the font's exact version. Run again
after changing this script:

    tools/statsglyphs/make_stats_glyphs.py stage/scene/StatsGlyphs.png
"""
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_W, CELL_H = 12, 32
FIRST, LAST = ord("."), ord("~")
POINT_SIZE = 20  # DejaVu Sans Mono advances 0.602 em: 20 pixels a em is 12 a cell
BASELINE = 22    # pixels from the cell's top


def main(out):
    count = LAST - FIRST + 1
    cmd = ["/usr/bin/convert", "-font", FONT, "-pointsize", str(POINT_SIZE), "-density", "72",
           "-fill", "white", "-gravity", "NorthWest", "-background", "none"]
    # Each glyph on a canvas of its own, so ink past a glyph's advance is cut off instead
    # of spilling into the neighbouring cell; the cells are then put side by side.
    for i in range(count):
        ch = chr(FIRST + i)
        # -draw text with its own quoting: escape the quote and the backslash.
        text = ch.replace("\\", "\\\\").replace("'", "\\'")
        cmd += ["(", "-size", f"{CELL_W}x{CELL_H}", "xc:none",
                "-draw", f"text 0,{BASELINE - POINT_SIZE + 2} '{text}'", ")"]
    cmd += ["+append", "-define", "png:color-type=6", "-strip", out]
    subprocess.run(cmd, check=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "StatsGlyphs.png")
