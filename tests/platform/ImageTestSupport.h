#pragma once

// Helpers of the image tests: fixture reading, GPU capability overrides and writers of
// the small texture containers (PVR, DDS, KTX, PKM, TGA) that the tests build in memory.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "stage/platform/Image.h"
#include "stage/platform/ImageGpuSupport.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace stage::test {

using Bytes = std::vector<uint8_t>;

inline Bytes fixtureBytes(const std::string& name) {
    std::string s = readFile(std::string(stage::test::fixturesDir()) + "/platform/" + name);
    return Bytes(s.begin(), s.end());
}

inline Bytes imageBytes(const Image& image) {
    if (!image.getData()) return {};
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

inline bool decode(Image& image, const Bytes& bytes) {
    return image.initWithImageData(bytes.data(), ssize_t(bytes.size()));
}

// Pretends the GPU samples the given formats natively for the life of the object.
class GpuSupportScope {
public:
    explicit GpuSupportScope(const detail::ImageGpuSupport& support) {
        detail::setImageGpuSupportOverride(&support);
    }
    ~GpuSupportScope() { detail::setImageGpuSupportOverride(nullptr); }
};

inline detail::ImageGpuSupport noGpuSupport() { return {}; }
inline detail::ImageGpuSupport fullGpuSupport() {
    detail::ImageGpuSupport s;
    s.npot = s.pvrtc = s.etc = s.s3tc = s.atitc = s.bgra8888 = true;
    return s;
}

inline void putLE16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void putLE32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void putLE64(Bytes& b, size_t at, uint64_t v) {
    putLE32(b, at, uint32_t(v));
    putLE32(b, at + 4, uint32_t(v >> 32));
}
inline void putBE16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// PVR version 2: 52-byte header, then the payload. dataLength < 0 means the payload size.
inline Bytes pvr2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& payload,
                  int64_t dataLength = -1) {
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    putLE32(b, 16, pixelType);
    putLE32(b, 20, dataLength < 0 ? uint32_t(payload.size()) : uint32_t(dataLength));
    b[44] = 'P';
    b[45] = 'V';
    b[46] = 'R';
    b[47] = '!';
    putLE32(b, 48, 1);
    append(b, payload);
    return b;
}

// PVR version 3: 52-byte header, metadata, payload.
inline Bytes pvr3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t mipmaps,
                  const Bytes& payload, uint32_t flags = 0, const Bytes& metadata = {},
                  int64_t metadataLength = -1) {
    Bytes b(52, 0);
    b[0] = 'P';
    b[1] = 'V';
    b[2] = 'R';
    b[3] = 3;
    putLE32(b, 4, flags);
    putLE64(b, 8, pixelFormat);
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, mipmaps);
    putLE32(b, 48, metadataLength < 0 ? uint32_t(metadata.size()) : uint32_t(metadataLength));
    append(b, metadata);
    append(b, payload);
    return b;
}

// DDS: 128-byte header with size, mipmap count and four-character code, then blocks.
inline Bytes dds(uint32_t width, uint32_t height, const char* fourCC, uint32_t mipmaps,
                 const Bytes& blocks) {
    Bytes b(128, 0);
    b[0] = 'D';
    b[1] = 'D';
    b[2] = 'S';
    b[3] = ' ';
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, mipmaps);
    for (int i = 0; i < 4; ++i) b[84 + i] = uint8_t(fourCC[i]);
    append(b, blocks);
    return b;
}

// KTX: 64-byte header, key-value bytes, then each level as a 4-byte size and its blocks.
inline Bytes ktx(uint32_t width, uint32_t height, uint32_t internalFormat,
                 const std::vector<Bytes>& levels, const Bytes& keyValues = {},
                 int64_t levelCount = -1) {
    static const uint8_t identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(identifier, identifier + 12);
    b.resize(64, 0);
    putLE32(b, 12, 0x04030201);
    putLE32(b, 28, internalFormat);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 56, levelCount < 0 ? uint32_t(levels.size()) : uint32_t(levelCount));
    putLE32(b, 60, uint32_t(keyValues.size()));
    append(b, keyValues);
    for (const Bytes& level : levels) {
        putLE32(b, b.size(), uint32_t(level.size()));
        append(b, level);
    }
    return b;
}

// PKM: 16-byte big-endian header, then ETC1 blocks.
inline Bytes pkm(uint32_t width, uint32_t height, const Bytes& blocks, uint32_t encodedWidth = 0,
                 uint32_t encodedHeight = 0) {
    Bytes b = {'P', 'K', 'M', ' ', '1', '0'};
    putBE16(b, 6, 0);
    putBE16(b, 8, encodedWidth ? encodedWidth : (width + 3) & ~3u);
    putBE16(b, 10, encodedHeight ? encodedHeight : (height + 3) & ~3u);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    append(b, blocks);
    return b;
}

// TGA: 18-byte header (optional identification field and colour map), then pixel bytes.
struct TgaSpec {
    uint8_t type = 2;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t bits = 32;
    uint8_t descriptor = 0;
    Bytes id;
    uint16_t colorMapEntries = 0;
    uint8_t colorMapEntryBits = 24;
};
inline Bytes tga(const TgaSpec& spec, const Bytes& pixels) {
    Bytes b(18, 0);
    b[0] = uint8_t(spec.id.size());
    b[1] = spec.colorMapEntries ? 1 : 0;
    b[2] = spec.type;
    putLE16(b, 5, spec.colorMapEntries);
    b[7] = spec.colorMapEntries ? spec.colorMapEntryBits : 0;
    putLE16(b, 12, spec.width);
    putLE16(b, 14, spec.height);
    b[16] = spec.bits;
    b[17] = spec.descriptor;
    append(b, spec.id);
    b.resize(b.size() + size_t(spec.colorMapEntries) * ((spec.colorMapEntryBits + 7u) / 8u), 0xEE);
    append(b, pixels);
    return b;
}

// TIFF: a little-endian grey image with 8 bits per sample in one strip holding `strip`
// (placed right after the 8-byte header), then the directory. `compression` is the
// TIFF code (1 none, 5 LZW, 8 deflate, 32773 PackBits).
inline Bytes tiff(uint32_t width, uint32_t height, uint16_t compression, const Bytes& strip) {
    Bytes b = {'I', 'I', 42, 0};
    const uint32_t ifd = uint32_t(8 + strip.size() + (strip.size() & 1));
    putLE32(b, 4, ifd);
    append(b, strip);
    b.resize(ifd, 0);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const Entry entries[] = {
        {256, 4, width},       {257, 4, height},          {258, 3, 8},  {259, 3, compression},
        {262, 3, 1},           {273, 4, 8},               {277, 3, 1},  {278, 4, height},
        {279, 4, uint32_t(strip.size())},
    };
    putLE16(b, ifd, uint32_t(std::size(entries)));
    size_t at = ifd + 2;
    for (const Entry& e : entries) {
        putLE16(b, at, e.tag);
        putLE16(b, at + 2, e.type);
        putLE32(b, at + 4, 1);
        if (e.type == 3) putLE16(b, at + 8, e.value), putLE16(b, at + 10, 0);
        else putLE32(b, at + 8, e.value);
        at += 12;
    }
    putLE32(b, at, 0);  // no next directory
    return b;
}

}  // namespace stage::test
