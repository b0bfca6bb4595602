/*
 * Maps a pixel format to a fixed row holding its bit depth and its compression and alpha flags.
 * The rows are function statics, so a returned pointer stays valid for the rest of the program and
 * is not the caller's to free.
 */
#include "stage/platform/PixelFormat.h"

namespace stage {

const PixelFormatTraits* getPixelFormatTraits(PixelFormat format) {
    static const PixelFormatTraits bgra8888{32, false, true};
    static const PixelFormatTraits rgba8888{32, false, true};
    static const PixelFormatTraits rgba4444{16, false, true};
    static const PixelFormatTraits rgb5a1{16, false, true};
    static const PixelFormatTraits rgb565{16, false, false};
    static const PixelFormatTraits rgb888{24, false, false};
    static const PixelFormatTraits a8{8, false, false};
    static const PixelFormatTraits i8{8, false, false};
    static const PixelFormatTraits ai88{16, false, true};
    // Less than a byte per pixel: sizes must be multiplied out in bits before dividing by 8. An 8
    // x 8 image is 64 * 2 = 128 bits, or 16 bytes.
    static const PixelFormatTraits pvrtc2{2, true, false};
    static const PixelFormatTraits pvrtc2a{2, true, true};
    static const PixelFormatTraits pvrtc4{4, true, false};
    static const PixelFormatTraits pvrtc4a{4, true, true};
    switch (format) {
    case PixelFormat::BGRA8888: return &bgra8888;
    case PixelFormat::RGBA8888: return &rgba8888;
    case PixelFormat::RGBA4444: return &rgba4444;
    case PixelFormat::RGB5A1: return &rgb5a1;
    case PixelFormat::RGB565: return &rgb565;
    case PixelFormat::RGB888: return &rgb888;
    case PixelFormat::A8: return &a8;
    case PixelFormat::I8: return &i8;
    case PixelFormat::AI88: return &ai88;
    case PixelFormat::PVRTC2: return &pvrtc2;
    case PixelFormat::PVRTC2A: return &pvrtc2a;
    case PixelFormat::PVRTC4: return &pvrtc4;
    case PixelFormat::PVRTC4A: return &pvrtc4a;
    // Callers must test for null before reading a row.
    default: return nullptr;
    }
}

}  // namespace stage
