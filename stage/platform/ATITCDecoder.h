#pragma once

#include <cstdint>

namespace stage {

// Which ATC variant a block stream holds: 1 colour only, 3 explicit 4-bit alphas,
// 5 interpolated alphas (the alpha block, 8 bytes, precedes the colour block).
enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Decodes an ATC block stream into width x height pixels of 4 bytes. The colour bytes
// come out in the reverse order of the DXT decoder's (the low five bits of each end-point
// land in the first byte). Partial edge blocks are clipped; the caller guarantees
// ((width+3)/4) * ((height+3)/4) blocks.
void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth,
                  int pixelsHeight, ATITCDecodeFlag decodeFlag);

// Decodes one colour block (8 bytes) plus the alpha of `alpha` into 16 words, row by row.
void atitc_decode_block(const uint8_t* encodeData, uint32_t* decodeBlock,
                        ATITCDecodeFlag decodeFlag, uint64_t alpha);

}  // namespace stage
