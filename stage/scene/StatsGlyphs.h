#pragma once

namespace stage {

// The statistics display's glyph image, a PNG held in the program: one row of 12 x 32
// pixel cells with the characters "." to "~" in code order, white on transparent. Made by
// tools/statsglyphs from DejaVu Sans Mono and embedded at build time.
extern const unsigned char st_fps_images_png[];
// Its length in bytes.
unsigned int st_fps_images_len();

}  // namespace stage
