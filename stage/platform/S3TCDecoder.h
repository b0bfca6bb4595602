#pragma once

#include <cstdint>

namespace stage {

// Which DXT variant a block stream holds: 1 has no alpha block, 3 a block of explicit
// 4-bit alphas, 5 a block of interpolated alphas (each 8 bytes, before the colour block).
enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes a DXT block stream into width x height RGBA pixels (4 bytes each, red first).
// Blocks cover the image in rows of 4 x 4 from the top; partial blocks at the right and
// bottom edges are clipped. The caller guarantees ((width+3)/4) * ((height+3)/4) blocks.
void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth,
                 int pixelsHeight, S3TCDecodeFlag decodeFlag);

// Decodes one block. `encodeData` points at the 8-byte colour block; `alpha` is the
// preceding alpha block read as a little-endian 64-bit number (unused for DXT1). Writes
// 16 pixels, row by row, as 32-bit words (red in the lowest byte).
void s3tc_decode_block(const uint8_t* encodeData, uint32_t* decodeBlock,
                       S3TCDecodeFlag decodeFlag, uint64_t alpha);

}  // namespace stage
