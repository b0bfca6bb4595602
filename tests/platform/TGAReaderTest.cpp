/*
 * Builds TGA files in memory, loads them and checks the status, the size and the pixel bytes of
 * the record that comes back. A load can fail in two ways: with a null pointer when there is no
 * input to read, or with a record whose status names the error. Tests therefore check the pointer
 * first, then the status, and read pixels only from successful loads. Decoded pixels are in RGB or
 * RGBA order with the bottom row first, whichever way the file stored its rows.
 */
#include "stage/platform/TGAReader.h"

#include <gtest/gtest.h>

#include <memory>

#include "ImageTestSupport.h"
#include "stage/platform/FileUtils.h"

namespace stage {
namespace {

using test::Bytes;
using test::TgaSpec;

// Lets a unique pointer release records through the reader's own function. The deleter is not run
// for a null pointer, so a failed load needs no special case.
struct TgaDeleter {
    void operator()(sImageTGA* t) const { tgaDestroy(t); }
};
using TgaPtr = std::unique_ptr<sImageTGA, TgaDeleter>;

TgaPtr load(const Bytes& bytes) { return TgaPtr(tgaLoadBuffer(bytes.data(), int64_t(bytes.size()))); }

// Needs a record that has pixels. The width is widened before multiplying, so that large sizes do
// not overflow an int.
Bytes pixelsOf(const sImageTGA& t) {
    return Bytes(t.imageData, t.imageData + size_t(t.width) * t.height * (t.pixelDepth / 8));
}

TEST(TGAReader, TopFirstTrueColourIsReversedAndSwappedToRgb) {
    TgaSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.bits = 24;
    // Sets the flag for rows stored top first.
    spec.descriptor = 0x20;
    // Stored BGR, top row first.
    auto t = load(test::tga(spec, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, TGA_OK);
    EXPECT_EQ(t->flipped, 0);
    // The second stored row comes out first, and within a pixel 9, 8, 7 becomes 7, 8, 9.
    EXPECT_EQ(pixelsOf(*t), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST(TGAReader, PixelsStartAfterIdentificationFieldAndColourMap) {
    TgaSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.bits = 32;
    spec.id = {'h', 'e', 'l', 'l', 'o'};
    // The pixels start at byte 32: 18 for the header, 5 for the identification and 3 * 3 for the
    // colour map.
    spec.colorMapEntries = 3;
    spec.colorMapEntryBits = 24;
    auto t = load(test::tga(spec, {30, 20, 10, 40}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, TGA_OK);
    EXPECT_EQ(pixelsOf(*t), (Bytes{10, 20, 30, 40}));
}

TEST(TGAReader, WidthAndHeightAreUnsigned) {
    TgaSpec spec;
    spec.width = 0x8001;  // negative as a signed 16-bit number
    spec.height = 1;
    spec.bits = 8;
    spec.type = 3;
    auto t = load(test::tga(spec, Bytes(0x8001, 7)));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 0x8001);
    // Beyond the largest accepted side: refused as a header failure.
    EXPECT_EQ(t->status, TGA_ERROR_MEMORY);

    // The largest side that is accepted; the last byte is checked to show that the row was read to
    // its end.
    spec.width = 16384;
    t = load(test::tga(spec, Bytes(16384, 7)));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, TGA_OK);
    EXPECT_EQ(t->imageData[16383], 7);
}

TEST(TGAReader, RunLengthPacketsExpand) {
    TgaSpec spec;
    spec.type = 10;
    spec.width = 5;
    spec.height = 1;
    spec.bits = 24;
    // A run of 3 (B, G, R = 1, 2, 3) then a raw packet of 2.
    auto t = load(test::tga(spec, {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, TGA_OK);
    EXPECT_EQ(pixelsOf(*t), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(TGAReader, RunLengthDataEndingEarlySucceedsWithZeroedRest) {
    TgaSpec spec;
    spec.type = 10;
    spec.width = 4;
    spec.height = 1;
    spec.bits = 32;
    struct Case {
        const char* name;
        Bytes data;
        Bytes expected;
    };
    // Only whole pixels are kept. The raw packet promises four but holds six bytes, so the first
    // pixel is stored and the stray 5 and 6 are dropped.
    const Case cases[] = {
        {"run without its pixel", {0x83, 1, 2}, Bytes(16, 0)},
        {"raw packet cut short", {0x03, 1, 2, 3, 4, 5, 6}, {3, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto t = load(test::tga(spec, c.data));
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->status, TGA_OK) << c.name;
        EXPECT_EQ(pixelsOf(*t), c.expected) << c.name;
    }
}

// One packet of 1 + bytes-per-pixel bytes describes at most 128 pixels: an image that
// claims more than its data could describe is refused before its pixels are allocated.
TEST(TGAReader, RunLengthImagesLargerThanTheirDataCouldDescribeAreRefused) {
    struct Case {
        const char* name;
        uint16_t width, height;
        uint8_t bits;
        Bytes data;
        int status;
    };
    // A started packet counts as a whole one. Three bytes of 8-bit data are two packets, enough
    // for 16 x 16 = 256 pixels, while 257 pixels are one too many.
    const Case cases[] = {
        {"one packet, 128 pixels", 128, 1, 32, {0xFF, 1, 2, 3, 4}, TGA_OK},
        {"one packet, 129 pixels", 129, 1, 32, {0xFF, 1, 2, 3, 4}, TGA_ERROR_READING_FILE},
        {"part of a second packet", 16, 16, 8, {0xFF, 1, 0xFF}, TGA_OK},
        {"two 8-bit packets, 257 pixels", 257, 1, 8, {0xFF, 1, 0xFF, 2}, TGA_ERROR_READING_FILE},
        {"no packets", 4, 1, 32, {}, TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        TgaSpec spec;
        spec.type = 10;
        spec.width = c.width;
        spec.height = c.height;
        spec.bits = c.bits;
        auto t = load(test::tga(spec, c.data));
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->status, c.status) << c.name;
        EXPECT_EQ(t->imageData != nullptr, c.status == TGA_OK) << c.name;
    }
}

TEST(TGAReader, TinyFileClaimingAGigabyteIsRefusedWithoutItsPixels) {
    Bytes bytes = test::fixtureBytes("rle-huge-claim.tga");  // 16384 x 16384 RGBA, one run packet
    // 18 header bytes, one packet byte and one 4-byte pixel. That describes 128 pixels at most,
    // against the 268435456 claimed.
    ASSERT_EQ(bytes.size(), 23u);
    auto t = load(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 16384);
    EXPECT_EQ(t->status, TGA_ERROR_READING_FILE);
    EXPECT_EQ(t->imageData, nullptr);
}

TEST(TGAReader, RunLengthPacketsLongerThanTheImageAreClipped) {
    TgaSpec spec;
    spec.type = 10;
    spec.width = 2;
    spec.height = 1;
    spec.bits = 8;
    // A run of 128 and a raw packet of 128 into a 2-pixel image.
    auto t = load(test::tga(spec, {0xFF, 9}));
    ASSERT_TRUE(t);
    EXPECT_EQ(pixelsOf(*t), (Bytes{9, 9}));
    Bytes raw = {0x7F};
    // One packet byte followed by 128 pixels, so the data is complete and only the image is too
    // small for it.
    raw.resize(129, 5);
    t = load(test::tga(spec, raw));
    ASSERT_TRUE(t);
    EXPECT_EQ(pixelsOf(*t), (Bytes{5, 5}));
}

TEST(TGAReader, FailuresReportTheirStatus) {
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    };
    TgaSpec indexed;
    indexed.type = 1;
    indexed.bits = 8;
    TgaSpec rleGrey;
    rleGrey.type = 11;
    rleGrey.bits = 8;
    TgaSpec deep;
    deep.bits = 40;
    TgaSpec fifteen;
    fifteen.bits = 15;
    TgaSpec empty;
    empty.width = 0;
    TgaSpec shortData;
    shortData.width = 4;
    shortData.height = 4;
    // A bare header, cut to 17 bytes below to fall one short of the full 18.
    Bytes header = test::tga(TgaSpec{}, {});
    // Short headers, unsupported depths and a zero width share one status; colour-indexed and
    // run-length greyscale images have their own.
    const Case cases[] = {
        {"2 bytes", {0, 0}, TGA_ERROR_MEMORY},
        {"17 bytes", Bytes(header.begin(), header.begin() + 17), TGA_ERROR_MEMORY},
        {"colour-indexed", test::tga(indexed, {0}), TGA_ERROR_INDEXED_COLOR},
        {"run-length greyscale", test::tga(rleGrey, {0}), TGA_ERROR_COMPRESSED_FILE},
        {"40 bits", test::tga(deep, Bytes(5, 0)), TGA_ERROR_MEMORY},
        {"15 bits", test::tga(fifteen, Bytes(2, 0)), TGA_ERROR_MEMORY},
        {"zero width", test::tga(empty, {}), TGA_ERROR_MEMORY},
        {"pixels missing", test::tga(shortData, Bytes(63, 0)), TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        auto t = load(c.bytes);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->status, c.status) << c.name;
    }
    // Without a buffer there is no record at all, unlike the failures above.
    EXPECT_EQ(tgaLoadBuffer(nullptr, 10), nullptr);
}

TEST(TGAReader, FileWrittenByAnotherEncoder) {
    // 3 x 2 run-length RGBA without the top-first flag: the record keeps the file's order.
    Bytes bytes = test::fixtureBytes("rle.tga");
    auto t = load(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, TGA_OK);
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    // Here the stored row order is kept: three equal pixels form the first row, and one pixel
    // followed by an equal pair forms the second.
    EXPECT_EQ(pixelsOf(*t), (Bytes{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 9, 8, 7, 128, 4, 5, 6, 0, 4, 5, 6, 0}));
}

TEST(TGAReader, LoadsFromAFile) {
    test::TempDir dir;
    TgaSpec spec;
    spec.bits = 32;
    Bytes bytes = test::tga(spec, {3, 2, 1, 4});
    ASSERT_TRUE(test::writeFile(dir.file("a.tga"), std::string(bytes.begin(), bytes.end())));
    TgaPtr t(tgaLoad(dir.file("a.tga").c_str()));
    ASSERT_TRUE(t);
    EXPECT_EQ(pixelsOf(*t), (Bytes{1, 2, 3, 4}));
    // A file that cannot be found gives null and not a record with an error status.
    EXPECT_EQ(tgaLoad(dir.file("missing.tga").c_str()), nullptr);
    FileUtils::destroyInstance();
}

}  // namespace
}  // namespace stage
