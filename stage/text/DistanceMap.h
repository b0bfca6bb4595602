#pragma once

namespace stage {

// The 8-bit distance field of a coverage bitmap (width x height, one byte a pixel, 255 =
// inside), by the anti-aliased Euclidean distance transform run outside and inside the
// glyph. The field is (width + 6) x (height + 6): the glyph starts at column 3 of row 0,
// so 3 columns lie on each side and all 6 extra rows below. 128 is the edge, larger
// values lie inside, one pixel of distance is 16 steps. A new array (delete[]).
unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

}  // namespace stage
