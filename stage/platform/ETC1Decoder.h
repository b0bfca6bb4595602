#pragma once

#include <cstdint>

namespace stage {

// Bytes of the header in front of the blocks of a ".pkm" file.
constexpr int ETC_PKM_HEADER_SIZE = 16;

// Non-zero when the 16 header bytes start with "PKM 10", name format 0 (ETC1 RGB without
// mipmaps), and each encoded size is at least the real size and less than 4 above it.
int etc1_pkm_is_valid(const uint8_t* pHeader);
unsigned int etc1_pkm_get_width(const uint8_t* pHeader);
unsigned int etc1_pkm_get_height(const uint8_t* pHeader);

// Decodes one 8-byte block into 4 x 4 RGB pixels (48 bytes, row by row).
void etc1_decode_block(const uint8_t* pIn, uint8_t* pOut);

// Decodes the blocks of a width x height image (block rows from the top over the size
// rounded up to 4) into pixels of `pixelSize` bytes (3: RGB, 2: RGB 565 low byte first)
// at pixelSize * x + stride * y. Returns 0, or -1 for another pixel size. The caller
// guarantees ((width+3)/4) * ((height+3)/4) blocks.
int etc1_decode_image(const uint8_t* pIn, uint8_t* pOut, unsigned int width,
                      unsigned int height, unsigned int pixelSize, unsigned int stride);

}  // namespace stage
