#pragma once

namespace stage {

// The presets' built-in particle image, a PNG held in the program: 32 x 32 RGBA pixels,
// all white, alpha 255 at pixel (15, 15) falling linearly to 0 at a distance of 15 (a soft
// round dot with a transparent border). Embedded at build time.
extern const unsigned char firePngData_png[];
// Its length in bytes.
unsigned int firePngData_len();

}  // namespace stage
