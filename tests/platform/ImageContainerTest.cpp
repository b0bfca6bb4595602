// Compressed-texture and raw GPU containers (PVR, PKM, DDS, KTX), written in memory.
#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "stage/platform/Image.h"

namespace stage {
namespace {

using test::Bytes;
using test::decode;

Bytes sequence(size_t n, uint8_t start = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + i);
    return b;
}

Bytes dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b;
    test::putLE16(b, 0, c0);
    test::putLE16(b, 2, c1);
    test::putLE32(b, 4, indices);
    return b;
}

Bytes repeat(const Bytes& b, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) test::append(out, b);
    return out;
}

// ---- PVR ----------------------------------------------------------------------------

TEST(ImagePVR, Version2CutsLevelsFromTheDataLength) {
    // 2 x 2 RGBA8888 with its 1 x 1 level: 16 + 4 bytes.
    Bytes payload = sequence(20);
    Image image;
    ASSERT_TRUE(decode(image, test::pvr2(2, 2, 0x12, payload)));
    EXPECT_EQ(image.getFileType(), Image::Format::PVR);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image.hasPremultipliedAlpha()) << "version 2 cannot tell";
    EXPECT_EQ(test::imageBytes(image), payload);
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(image.getMipmaps()[0].address, image.getData());
    EXPECT_EQ(image.getMipmaps()[0].len, 16);
    EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 16);
    EXPECT_EQ(image.getMipmaps()[1].len, 4);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
}

TEST(ImagePVR, Version2FormatTable) {
    struct Case {
        uint32_t code;
        PixelFormat format;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {0x10, PixelFormat::RGBA4444, 2}, {0x11, PixelFormat::RGB5A1, 2}, {0x12, PixelFormat::RGBA8888, 4},
        {0x13, PixelFormat::RGB565, 2},   {0x15, PixelFormat::RGB888, 3}, {0x16, PixelFormat::I8, 1},
        {0x17, PixelFormat::AI88, 2},     {0x1B, PixelFormat::A8, 1},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(decode(image, test::pvr2(4, 4, c.code, sequence(size_t(16 * c.bytesPerPixel)))))
            << std::hex << c.code;
        EXPECT_EQ(image.getRenderFormat(), c.format);
        EXPECT_EQ(image.getMipmaps()[0].len, 16 * c.bytesPerPixel);
    }
}

TEST(ImagePVR, Version2Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes shortHeader = test::pvr2(2, 2, 0x12, sequence(16));
    shortHeader.resize(51);
    const Case cases[] = {
        {"RGB 555 has no row", test::pvr2(2, 2, 0x14, sequence(8))},
        {"unknown code", test::pvr2(2, 2, 0x30, sequence(16))},
        {"PVRTC without GPU support", test::pvr2(8, 8, 0x19, sequence(32))},
        {"BGRA without GPU support", test::pvr2(2, 2, 0x1A, sequence(16))},
        {"not a power of two without NPOT support", test::pvr2(3, 3, 0x12, sequence(36))},
        {"data length past the end", test::pvr2(2, 2, 0x12, sequence(16), 17)},
        {"level shorter than its pixels", test::pvr2(4, 4, 0x13, sequence(20))},
        {"no data", test::pvr2(2, 2, 0x12, {})},
        {"header cut short", shortHeader},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.name;
    }
}

TEST(ImagePVR, GpuSupportAdmitsPvrtcBgraAndOddSizes) {
    test::GpuSupportScope gpu(test::fullGpuSupport());
    Image pvrtc;
    // 8 x 8 at 4 bits: at least 2 x 2 blocks of 8 bytes per level; 8x8, 4x4, 2x2, 1x1.
    ASSERT_TRUE(decode(pvrtc, test::pvr2(8, 8, 0x19, sequence(128))));
    EXPECT_EQ(pvrtc.getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_TRUE(pvrtc.isCompressed());
    EXPECT_EQ(pvrtc.getBitPerPixel(), 4);
    ASSERT_EQ(pvrtc.getNumberOfMipmaps(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pvrtc.getMipmaps()[i].len, 32);

    Image bgra;
    EXPECT_TRUE(decode(bgra, test::pvr2(2, 2, 0x1A, sequence(16))));
    EXPECT_EQ(bgra.getRenderFormat(), PixelFormat::BGRA8888);
    Image odd;
    EXPECT_TRUE(decode(odd, test::pvr2(3, 3, 0x12, sequence(36))));
}

TEST(ImagePVR, Version3PremultipliedFlagKeepsPixelsUntouched) {
    Bytes payload = {200, 100, 50, 128, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Image image;
    ASSERT_TRUE(decode(image, test::pvr3(2, 2, 0x0808080861626772ull, 1, payload, 0x02, {9, 9, 9, 9})));
    EXPECT_EQ(image.getFileType(), Image::Format::PVR);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.isPremultipliedAlpha());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(test::imageBytes(image), payload);
    ASSERT_EQ(image.getNumberOfMipmaps(), 1);
    EXPECT_EQ(image.getMipmaps()[0].len, 16);

    Image plain;
    ASSERT_TRUE(decode(plain, test::pvr3(2, 2, 0x0808080861626772ull, 1, payload)));
    EXPECT_FALSE(plain.isPremultipliedAlpha());
}

TEST(ImagePVR, Version3FormatTable) {
    struct Case {
        uint64_t code;
        PixelFormat format;
        int bytesPerPixel;
    };
    const Case cases[] = {
        {0x0808080861726762ull, PixelFormat::BGRA8888, 4}, {0x0808080861626772ull, PixelFormat::RGBA8888, 4},
        {0x0404040461626772ull, PixelFormat::RGBA4444, 2}, {0x0105050561626772ull, PixelFormat::RGB5A1, 2},
        {0x0005060500626772ull, PixelFormat::RGB565, 2},   {0x0008080800626772ull, PixelFormat::RGB888, 3},
        {0x0000000800000061ull, PixelFormat::A8, 1},       {0x000000080000006Cull, PixelFormat::I8, 1},
        {0x000008080000616Cull, PixelFormat::AI88, 2},
    };
    test::GpuSupportScope gpu(test::fullGpuSupport());
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(decode(image, test::pvr3(4, 2, c.code, 1, sequence(size_t(8 * c.bytesPerPixel)))))
            << std::hex << c.code;
        EXPECT_EQ(image.getRenderFormat(), c.format);
    }
    const PixelFormat pvrtc[4] = {PixelFormat::PVRTC2, PixelFormat::PVRTC2A, PixelFormat::PVRTC4, PixelFormat::PVRTC4A};
    for (uint64_t code = 0; code < 4; ++code) {
        Image image;
        ASSERT_TRUE(decode(image, test::pvr3(16, 16, code, 2, sequence(256))));
        EXPECT_EQ(image.getRenderFormat(), pvrtc[code]);
        EXPECT_EQ(image.getNumberOfMipmaps(), 2);
    }
}

TEST(ImagePVR, Version3Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const uint64_t rgba = 0x0808080861626772ull;
    const Case cases[] = {
        {"PVRTC without GPU support", test::pvr3(8, 8, 3, 1, sequence(32))},
        {"BGRA without GPU support", test::pvr3(2, 2, 0x0808080861726762ull, 1, sequence(16))},
        {"unknown format", test::pvr3(2, 2, 0x1234, 1, sequence(16))},
        {"metadata past the end", test::pvr3(2, 2, rgba, 1, sequence(16), 0, {}, 17)},
        {"level missing", test::pvr3(2, 2, rgba, 2, sequence(16))},
        {"level cut short", test::pvr3(2, 2, rgba, 1, sequence(15))},
        {"no levels", test::pvr3(2, 2, rgba, 0, sequence(16))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.name;
    }
}

// ---- PKM (ETC1) ---------------------------------------------------------------------

TEST(ImageETC, DecodesToRgbInSoftware) {
    // 6 x 5: 2 x 2 blocks, solid red, green, blue and white (individual mode, +2).
    const uint32_t highs[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0xFFFFFF00u};
    Bytes blocks;
    for (uint32_t h : highs) {
        Bytes b = {uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 0, 0, 0, 0};
        test::append(blocks, b);
    }
    Image image;
    ASSERT_TRUE(decode(image, test::pkm(6, 5, blocks)));
    EXPECT_EQ(image.getFileType(), Image::Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image.getWidth(), 6);
    EXPECT_EQ(image.getHeight(), 5);
    ASSERT_EQ(image.getDataLen(), 6 * 5 * 3);
    const Bytes colors[4] = {{255, 2, 2}, {2, 255, 2}, {2, 2, 255}, {255, 255, 255}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const unsigned char* p = image.getData() + (y * 6 + x) * 3;
            EXPECT_EQ(Bytes(p, p + 3), colors[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
}

TEST(ImageETC, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes badMagic = test::pkm(4, 4, Bytes(8, 0));
    badMagic[4] = '2';
    Bytes headerOnly = test::pkm(4, 4, {});
    headerOnly.resize(15);
    const Case cases[] = {
        {"blocks missing", test::pkm(8, 8, Bytes(24, 0))},
        {"zero width", test::pkm(0, 4, Bytes(8, 0), 0, 4)},
        {"invalid header", badMagic},
        {"header cut short", headerOnly},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.name;
    }
    // A GPU that claimed ETC support has no hardware path here.
    test::GpuSupportScope gpu(test::fullGpuSupport());
    Image image;
    EXPECT_FALSE(decode(image, test::pkm(4, 4, Bytes(8, 0))));
}

// ---- DDS (S3TC) ---------------------------------------------------------------------

TEST(ImageS3TC, MipmapCountZeroIsOneLevel) {
    Image image;
    ASSERT_TRUE(decode(image, test::dds(4, 4, "DXT1", 0, dxt1Block(0xF800, 0xF800, 0))));
    EXPECT_EQ(image.getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 1);
    EXPECT_EQ(image.getMipmaps()[0].len, 64);
    Bytes expected;
    for (int i = 0; i < 16; ++i) test::append(expected, {248, 0, 0, 255});
    EXPECT_EQ(test::imageBytes(image), expected);
}

TEST(ImageS3TC, MipmapChainDecodesEveryLevel) {
    // DXT5 8 x 8 with 4 levels: 4 + 1 + 1 + 1 blocks; alpha 255, colour green.
    Bytes block;
    test::putLE64(block, 0, 0xFF);
    test::append(block, dxt1Block(0x07E0, 0x07E0, 0));
    Image image;
    ASSERT_TRUE(decode(image, test::dds(8, 8, "DXT5", 4, repeat(block, 7))));
    ASSERT_EQ(image.getNumberOfMipmaps(), 4);
    const int sizes[4] = {8, 4, 2, 1};
    ssize_t offset = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image.getMipmaps()[i].address, image.getData() + offset);
        EXPECT_EQ(image.getMipmaps()[i].len, sizes[i] * sizes[i] * 4);
        offset += sizes[i] * sizes[i] * 4;
    }
    EXPECT_EQ(image.getDataLen(), offset);
    for (ssize_t i = 0; i < offset; i += 4)
        EXPECT_EQ(Bytes(image.getData() + i, image.getData() + i + 4), (Bytes{0, 255, 0, 255})) << i;
}

TEST(ImageS3TC, OddWidthsDecodeCorrectly) {
    // 5 x 6 DXT3: 2 x 2 blocks of distinct colours.
    const uint16_t colors[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes blocks;
    for (uint16_t c : colors) {
        Bytes b(8, 0xFF);
        test::append(b, dxt1Block(c, c, 0));
        test::append(blocks, b);
    }
    Image image;
    ASSERT_TRUE(decode(image, test::dds(5, 6, "DXT3", 1, blocks)));
    const Bytes expected[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
    ASSERT_EQ(image.getDataLen(), 5 * 6 * 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = image.getData() + (y * 5 + x) * 4;
            EXPECT_EQ(Bytes(p, p + 4), expected[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
}

TEST(ImageS3TC, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes shortHeader = test::dds(4, 4, "DXT1", 1, {});
    shortHeader.resize(100);
    const Case cases[] = {
        {"shorter than its header", shortHeader},
        {"unknown four-character code", test::dds(4, 4, "DXT2", 1, Bytes(16, 0))},
        {"blocks missing", test::dds(8, 8, "DXT1", 1, Bytes(31, 0))},
        {"mipmap blocks missing", test::dds(8, 8, "DXT1", 2, Bytes(32, 0))},
        {"zero size", test::dds(0, 0, "DXT1", 1, Bytes(8, 0))},
        {"oversized", test::dds(1u << 30, 4, "DXT1", 1, Bytes(8, 0))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.name;
    }
}

TEST(ImageS3TC, GpuSupportKeepsTheBlocks) {
    test::GpuSupportScope gpu(test::fullGpuSupport());
    Bytes blocks = sequence(16 * 2);
    Image image;
    ASSERT_TRUE(decode(image, test::dds(4, 4, "DXT5", 2, blocks)));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::S3TC_DXT5);
    EXPECT_EQ(test::imageBytes(image), blocks);
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(image.getMipmaps()[1].address, image.getData() + 16);
    EXPECT_EQ(image.getMipmaps()[1].len, 16);
}

// ---- KTX (ATITC) --------------------------------------------------------------------

TEST(ImageATITC, DecodesLevelsAfterKeyValuesAndSizeFields) {
    // ATC RGB 4 x 4 with a 2 x 2 level: both blocks one colour (c0 low field = first byte).
    Bytes block = dxt1Block(0x001F, 0x001F, 0);
    Image image;
    ASSERT_TRUE(decode(image, test::ktx(4, 4, 0x8C92, {block, block}, Bytes(8, 0x77))));
    EXPECT_EQ(image.getFileType(), Image::Format::ATITC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(image.getMipmaps()[0].len, 64);
    EXPECT_EQ(image.getMipmaps()[1].len, 16);
    ASSERT_EQ(image.getDataLen(), 80);
    for (int i = 0; i < 80; i += 4)
        EXPECT_EQ(Bytes(image.getData() + i, image.getData() + i + 4), (Bytes{248, 4, 0, 255})) << i;
}

TEST(ImageATITC, AlphaFormats) {
    Bytes explicitAlpha(8, 0x88);
    test::append(explicitAlpha, dxt1Block(0x7C00, 0x7C00, 0));
    Image image;
    ASSERT_TRUE(decode(image, test::ktx(4, 4, 0x8C93, {explicitAlpha})));
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 4), (Bytes{0, 0, 248, 136}));

    Bytes interpolated = {200, 10, 0, 0, 0, 0, 0, 0};
    test::append(interpolated, dxt1Block(0x7C00, 0x7C00, 0));
    Image image2;
    ASSERT_TRUE(decode(image2, test::ktx(4, 4, 0x87EE, {interpolated})));
    EXPECT_EQ(Bytes(image2.getData(), image2.getData() + 4), (Bytes{0, 0, 248, 200}));
}

TEST(ImageATITC, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes block = dxt1Block(0, 0, 0);
    Bytes cut = test::ktx(8, 8, 0x8C92, {repeat(block, 4)});
    cut.pop_back();
    Bytes hugeKeyValues = test::ktx(4, 4, 0x8C92, {block});
    test::putLE32(hugeKeyValues, 60, 0xFFFFFFF0u);
    Bytes shortHeader = test::ktx(4, 4, 0x8C92, {block});
    shortHeader.resize(63);
    const Case cases[] = {
        {"unknown internal format", test::ktx(4, 4, 0x1234, {block})},
        {"blocks cut short", cut},
        {"second level missing", test::ktx(8, 8, 0x8C92, {repeat(block, 4)}, {}, 2)},
        {"key-value bytes past the end", hugeKeyValues},
        {"no levels", test::ktx(4, 4, 0x8C92, {}, {}, 0)},
        {"header cut short", shortHeader},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(decode(image, c.bytes)) << c.name;
    }
}

TEST(ImageATITC, GpuSupportKeepsThePayload) {
    test::GpuSupportScope gpu(test::fullGpuSupport());
    Bytes level0 = sequence(16), level1 = sequence(16, 100);
    Bytes file = test::ktx(4, 4, 0x8C93, {level0, level1});
    Image image;
    ASSERT_TRUE(decode(image, file));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::ATC_EXPLICIT_ALPHA);
    // From the first level's blocks to the end, the second size field included.
    EXPECT_EQ(test::imageBytes(image), Bytes(file.begin() + 68, file.end()));
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    EXPECT_EQ(Bytes(image.getMipmaps()[1].address, image.getMipmaps()[1].address + 16), level1);
}

}  // namespace
}  // namespace stage
