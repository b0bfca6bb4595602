// Pixel conversions between the uncompressed texture formats.
#include "stage/renderer/Texture2D.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace stage {

namespace {

using PF = Texture2D::PixelFormat;

// Luminance of an RGB triple, rounded.
inline unsigned char luminance(unsigned r, unsigned g, unsigned b) {
    // The weights add up to 1000, so white gives 255500 / 1000 = 255 and the result always fits a
    // byte. Adding 500 before the division rounds to nearest: (10, 20, 30) sums to 18150, becomes
    // 18650 and yields 18.
    return static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Copies through memcpy because out is a plain byte position inside a pixel buffer, with no
// promise of 16-bit alignment. GL reads packed 16-bit pixels as native shorts, so the machine's
// own byte order is the one to store.
inline void put16(unsigned char* out, uint16_t value) {
    std::memcpy(out, &value, sizeof(value));  // machine byte order
}

// Keeps the top 5, 6 and 5 bits of the channels, with red in the highest bits. (255, 128, 0) gives
// 31, 32 and 0, packed as 0xFC00. The low bits are cut off, not rounded or dithered.
inline uint16_t rgb565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Keeps the top four bits of each channel, one hex digit apiece, with red highest and alpha
// lowest: (255, 128, 0, 255) becomes 0xF80F.
inline uint16_t rgba4444(unsigned r, unsigned g, unsigned b, unsigned a) {
    return static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
}

// Five bits per colour and alpha in bit 0. Alpha is reduced to its top bit, so 128 and above
// become opaque and 127 and below fully transparent; (255, 128, 0, 255) packs to 0xFC01.
inline uint16_t rgb5a1(unsigned r, unsigned g, unsigned b, unsigned a) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7));
}

// Calls write(source pixel, destination pixel) for every whole source pixel.
template <int SourceBytes, int TargetBytes, class Write>
void convert(const unsigned char* data, ssize_t dataLen, unsigned char* out, Write write) {
    // The division drops an incomplete pixel at the end: 10 bytes of RGB888 make 3 pixels and the
    // last byte is never read. The two buffers must not overlap, since a wider target would
    // overwrite source pixels still to be read.
    const ssize_t count = dataLen / SourceBytes;
    for (ssize_t i = 0; i < count; ++i) write(data + i * SourceBytes, out + i * TargetBytes);
}

// Sizes the output in convertDataToFormat, which also divides by the origin's value. Each format
// that converterFor accepts as a source or target therefore needs a non-zero entry here; a new
// converter for an unlisted source format would cause a division by zero.
int bytesPerPixel(PF format) {
    switch (format) {
        case PF::RGBA8888: return 4;
        case PF::RGB888: return 3;
        case PF::RGB565:
        case PF::RGBA4444:
        case PF::RGB5A1:
        case PF::AI88: return 2;
        case PF::A8:
        case PF::I8: return 1;
        default: return 0;
    }
}

using Converter = void (*)(const unsigned char*, ssize_t, unsigned char*);

// Looks up the converter by source, then by target. Null means that no direct conversion exists,
// and convertDataToFormat then hands the pixels back unchanged. Identical source and target also
// end in null, as no case lists its own format.
Converter converterFor(PF from, PF to) {
    switch (from) {
        case PF::I8:
            switch (to) {
                case PF::RGBA8888: return Texture2D::convertI8ToRGBA8888;
                case PF::RGB888: return Texture2D::convertI8ToRGB888;
                case PF::RGB565: return Texture2D::convertI8ToRGB565;
                case PF::AI88: return Texture2D::convertI8ToAI88;
                case PF::RGBA4444: return Texture2D::convertI8ToRGBA4444;
                case PF::RGB5A1: return Texture2D::convertI8ToRGB5A1;
                // I8 to A8 ends here: intensity is not reinterpreted as alpha.
                default: return nullptr;
            }
        case PF::AI88:
            switch (to) {
                case PF::RGBA8888: return Texture2D::convertAI88ToRGBA8888;
                case PF::RGB888: return Texture2D::convertAI88ToRGB888;
                case PF::RGB565: return Texture2D::convertAI88ToRGB565;
                case PF::A8: return Texture2D::convertAI88ToA8;
                case PF::I8: return Texture2D::convertAI88ToI8;
                case PF::RGBA4444: return Texture2D::convertAI88ToRGBA4444;
                case PF::RGB5A1: return Texture2D::convertAI88ToRGB5A1;
                default: return nullptr;
            }
        case PF::RGB888:
            switch (to) {
                case PF::RGBA8888: return Texture2D::convertRGB888ToRGBA8888;
                case PF::RGB565: return Texture2D::convertRGB888ToRGB565;
                case PF::I8: return Texture2D::convertRGB888ToI8;
                case PF::AI88: return Texture2D::convertRGB888ToAI88;
                case PF::RGBA4444: return Texture2D::convertRGB888ToRGBA4444;
                case PF::RGB5A1: return Texture2D::convertRGB888ToRGB5A1;
                // RGB888 has no alpha channel to extract, so A8 is among the targets that get
                // null.
                default: return nullptr;
            }
        case PF::RGBA8888:
            switch (to) {
                case PF::RGB888: return Texture2D::convertRGBA8888ToRGB888;
                case PF::RGB565: return Texture2D::convertRGBA8888ToRGB565;
                case PF::A8: return Texture2D::convertRGBA8888ToA8;
                case PF::I8: return Texture2D::convertRGBA8888ToI8;
                case PF::AI88: return Texture2D::convertRGBA8888ToAI88;
                case PF::RGBA4444: return Texture2D::convertRGBA8888ToRGBA4444;
                case PF::RGB5A1: return Texture2D::convertRGBA8888ToRGB5A1;
                default: return nullptr;
            }
        default:
            // A8 and the packed 16-bit formats are targets only; as sources they land here,
            // together with compressed formats.
            return nullptr;
    }
}

}  // namespace

// The returned format describes what *outData really holds and may differ from the requested one,
// so callers must upload with the return value. Ownership is told by comparing pointers: only when
// *outData differs from data is there a buffer to delete.
Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen) {
    // NONE needs no test of its own: converterFor has no case for it and returns null.
    const Converter converter =
        (format == originFormat || format == PixelFormat::AUTO) ? nullptr : converterFor(originFormat, format);
    // The const_cast only fits the out parameter's type; the bytes still belong to the caller's
    // source and must not be written or deleted through it.
    if (converter == nullptr || data == nullptr || dataLen < 0) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
    // A converter was found, so the divisor is 1, 2, 3 or 4. For example, 12 bytes of RGB888 are 4
    // pixels and need 8 bytes as RGB565. Empty input still gets a one-byte buffer to delete, with
    // *outDataLen at 0.
    const ssize_t pixels = dataLen / bytesPerPixel(originFormat);
    *outDataLen = pixels * bytesPerPixel(format);
    *outData = new (std::nothrow) unsigned char[*outDataLen > 0 ? *outDataLen : 1];
    // The nothrow form turns a failed allocation into null, and the answer is then the same as for
    // no conversion: source pointer, source length and origin format.
    if (*outData == nullptr) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
    converter(data, dataLen, *outData);
    return format;
}

// From I8.

void Texture2D::convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Grey is spread over the three colour channels by repeating the single intensity byte.
    convert<1, 3>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) { d[0] = d[1] = d[2] = s[0]; });
}

void Texture2D::convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<1, 4>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = d[1] = d[2] = s[0];
        // The source has no alpha, so each pixel becomes opaque.
        d[3] = 255;
    });
}

void Texture2D::convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Equal inputs still pack to different field values, because green keeps one bit more: 200
    // gives 25, 50 and 25, that is 0xCE59.
    convert<1, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb565(s[0], s[0], s[0])); });
}

void Texture2D::convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // The 0xFF alpha shrinks to 15, the highest four-bit value, so the pixel stays opaque: 200
    // becomes 0xCCCF.
    convert<1, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgba4444(s[0], s[0], s[0], 0xFF)); });
}

void Texture2D::convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // The 0xFF alpha sets the single alpha bit; 200 becomes 0xCE73.
    convert<1, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb5a1(s[0], s[0], s[0], 0xFF)); });
}

void Texture2D::convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<1, 2>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = s[0];
        d[1] = 255;
    });
}

// From AI88: intensity first, alpha second.

void Texture2D::convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // The alpha byte s[1] is dropped, and the intensity is not multiplied by it.
    convert<2, 3>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) { d[0] = d[1] = d[2] = s[0]; });
}

void Texture2D::convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<2, 4>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = d[1] = d[2] = s[0];
        d[3] = s[1];
    });
}

void Texture2D::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<2, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb565(s[0], s[0], s[0])); });
}

void Texture2D::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Intensity 200 with alpha 100 gives 0xCCC6; alpha is left with 16 steps.
    convert<2, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgba4444(s[0], s[0], s[0], s[1])); });
}

void Texture2D::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Partial alpha is lost: intensity 200 with alpha 100 gives 0xCE72, a fully transparent pixel
    // that keeps its colour.
    convert<2, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb5a1(s[0], s[0], s[0], s[1])); });
}

void Texture2D::convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Takes the second byte of the pair, so the intensity is discarded.
    convert<2, 1>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) { d[0] = s[1]; });
}

void Texture2D::convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<2, 1>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) { d[0] = s[0]; });
}

// From RGB888.

void Texture2D::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Bytes are copied in memory order R, G, B, A, which does not depend on the machine's byte
    // order, unlike the packed formats.
    convert<3, 4>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    });
}

void Texture2D::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<3, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb565(s[0], s[1], s[2])); });
}

void Texture2D::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Three channels collapse into one weighted grey, so different colours can end up equal and
    // the step cannot be undone.
    convert<3, 1>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { d[0] = luminance(s[0], s[1], s[2]); });
}

void Texture2D::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<3, 2>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = luminance(s[0], s[1], s[2]);
        d[1] = 255;
    });
}

void Texture2D::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<3, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgba4444(s[0], s[1], s[2], 0xFF)); });
}

void Texture2D::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<3, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb5a1(s[0], s[1], s[2], 0xFF)); });
}

// From RGBA8888.

void Texture2D::convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Colours pass through untouched when alpha is dropped; premultiplied input stays
    // premultiplied.
    convert<4, 3>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    });
}

void Texture2D::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<4, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb565(s[0], s[1], s[2])); });
}

void Texture2D::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Grey comes from the colour bytes alone; alpha has no influence, so a transparent pixel still
    // yields its colour's luminance.
    convert<4, 1>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { d[0] = luminance(s[0], s[1], s[2]); });
}

void Texture2D::convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<4, 1>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) { d[0] = s[3]; });
}

void Texture2D::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Writes intensity first and alpha second, the order that the AI88 readers above expect.
    convert<4, 2>(data, dataLen, outData, [](const unsigned char* s, unsigned char* d) {
        d[0] = luminance(s[0], s[1], s[2]);
        d[1] = s[3];
    });
}

void Texture2D::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    convert<4, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgba4444(s[0], s[1], s[2], s[3])); });
}

void Texture2D::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData) {
    // Alpha is thresholded at 128, so soft edges become hard ones.
    convert<4, 2>(data, dataLen, outData,
                  [](const unsigned char* s, unsigned char* d) { put16(d, rgb5a1(s[0], s[1], s[2], s[3])); });
}

}  // namespace stage
