#pragma once

#include <cstdint>

namespace stage {

// The layouts a texture can hold. Decoded images name their buffer layout with it, so it
// sits below the renderer; `Texture2D::PixelFormat` is this type.
enum class PixelFormat : int32_t {
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    DEFAULT = AUTO,
};

// The GL-free columns of the texture pixel-format table: the formats a texture can be
// uploaded in (13 rows; AUTO, NONE, ETC, S3TC and ATC have none).
struct PixelFormatTraits {
    int bitsPerPixel;
    bool compressed;
    bool alpha;
};

// The row of `format`, or null when the table has none.
const PixelFormatTraits* getPixelFormatTraits(PixelFormat format);

}  // namespace stage
