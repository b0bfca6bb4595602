#include "stage/platform/Image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "ImageTestSupport.h"
#include "stage/platform/FileUtils.h"

namespace stage {
namespace {

using test::Bytes;
using test::decode;
using test::fixtureBytes;

Bytes gzipped(const Bytes& in) {
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&s, uLong(in.size())) + 32);
    s.next_in = const_cast<Bytes::value_type*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes scz(const Bytes& in) {
    uLongf packedLen = compressBound(uLong(in.size()));
    Bytes packed(packedLen);
    EXPECT_EQ(compress(packed.data(), &packedLen, in.data(), uLong(in.size())), Z_OK);
    packed.resize(packedLen);
    Bytes out = {0x43, 0x43, 0x5A, 0x21, 0, 0, 0, 2, 0, 0, 0, 0};
    uint32_t n = uint32_t(in.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    test::append(out, packed);
    return out;
}

struct RasterCase {
    const char* file;
    Image::Format type;
    PixelFormat format;
    int width, height;
    bool premultiplied;
    Bytes pixels;
};

class RasterFixture : public ::testing::TestWithParam<RasterCase> {};

TEST_P(RasterFixture, DecodesToTheExpectedPixels) {
    const RasterCase& c = GetParam();
    Image image;
    ASSERT_TRUE(decode(image, fixtureBytes(c.file)));
    EXPECT_EQ(image.getFileType(), c.type);
    EXPECT_EQ(image.getRenderFormat(), c.format);
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(image.isPremultipliedAlpha(), c.premultiplied);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    EXPECT_EQ(test::imageBytes(image), c.pixels);
}

TEST_P(RasterFixture, DecodesTheSameInsideGzipAndScz) {
    const RasterCase& c = GetParam();
    Bytes plain = fixtureBytes(c.file);
    for (const Bytes& wrapped : {gzipped(plain), scz(plain)}) {
        Image image;
        ASSERT_TRUE(decode(image, wrapped));
        EXPECT_EQ(image.getFileType(), c.type);
        EXPECT_EQ(test::imageBytes(image), c.pixels);
    }
}

TEST_P(RasterFixture, TruncatedFilesFail) {
    const RasterCase& c = GetParam();
    Bytes bytes = fixtureBytes(c.file);
    // A TIFF keeps its tags after the pixels and still decodes without its last bytes.
    size_t tail = c.type == Image::Format::TIFF ? bytes.size() / 2 : bytes.size() - 12;
    for (size_t keep : {size_t(0), size_t(4), size_t(12), bytes.size() / 2, tail}) {
        Bytes cut(bytes.begin(), bytes.begin() + ssize_t(keep));
        Image image;
        EXPECT_FALSE(image.initWithImageData(cut.data(), ssize_t(cut.size()))) << keep << " bytes";
    }
}

const RasterCase kRasterCases[] = {
    {"palette_trns.png", Image::Format::PNG, PixelFormat::RGBA8888, 2, 2, true,
     {100, 50, 25, 128, 255, 0, 0, 255, 0, 0, 0, 0, 10, 20, 30, 255}},
    {"rgba.png", Image::Format::PNG, PixelFormat::RGBA8888, 2, 1, true, {100, 50, 25, 128, 10, 20, 30, 255}},
    {"gray16.png", Image::Format::PNG, PixelFormat::I8, 2, 1, false, {0x12, 0xFF}},
    {"gray2.png", Image::Format::PNG, PixelFormat::I8, 4, 1, false, {0, 85, 170, 255}},
    {"gray_alpha.png", Image::Format::PNG, PixelFormat::AI88, 2, 1, false, {50, 200, 100, 0}},
    {"rgb.png", Image::Format::PNG, PixelFormat::RGB888, 3, 2, false,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    {"gray.jpg", Image::Format::JPG, PixelFormat::I8, 8, 8, false, Bytes(64, 77)},
    // libtiff delivers premultiplied pixels: 200 * 128 / 255 rounds to 100.
    {"rgba16.tif", Image::Format::TIFF, PixelFormat::RGBA8888, 2, 1, true, {100, 50, 25, 128, 10, 20, 30, 255}},
    {"rgba.webp", Image::Format::WEBP, PixelFormat::RGBA8888, 2, 2, false,
     {200, 100, 50, 128, 255, 0, 0, 255, 0, 0, 255, 64, 10, 20, 30, 255}},
};

INSTANTIATE_TEST_SUITE_P(Image, RasterFixture, ::testing::ValuesIn(kRasterCases),
                         [](const ::testing::TestParamInfo<RasterCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(Image, InterlacedPngIsDeinterlaced) {
    Image image;
    ASSERT_TRUE(decode(image, fixtureBytes("interlaced.png")));
    ASSERT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const unsigned char* p = image.getData() + (y * 5 + x) * 4;
            EXPECT_EQ(Bytes(p, p + 4), (Bytes{uint8_t(x * 40), uint8_t(y * 40), uint8_t(x + y), 255})) << x << "," << y;
        }
}

// WebP decodes straight into the image's buffer: a stream that fails after its header
// must not leave that buffer behind as the image's data.
TEST(Image, WebpFailingAfterItsHeaderLeavesNoPixels) {
    Bytes bytes = fixtureBytes("rgba.webp");
    bytes.resize(bytes.size() - 4);
    Image image;
    EXPECT_FALSE(image.initWithWebpData(bytes.data(), ssize_t(bytes.size())));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
}

TEST(Image, ColourJpegDecodesToRgbCloseToItsSource) {
    Image image;
    ASSERT_TRUE(decode(image, fixtureBytes("color.jpg")));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(image.isPremultipliedAlpha());
    ASSERT_EQ(image.getDataLen(), 8 * 8 * 3);
    const int expected[3] = {200, 100, 50};
    for (int i = 0; i < 64 * 3; ++i) EXPECT_NEAR(image.getData()[i], expected[i % 3], 3) << i;
}

TEST(Image, TgaDataDecodesAsTga) {
    test::TgaSpec spec;
    spec.width = 2;
    spec.bits = 32;
    Image image;
    ASSERT_TRUE(decode(image, test::tga(spec, {3, 2, 1, 4, 7, 6, 5, 8})));
    EXPECT_EQ(image.getFileType(), Image::Format::TGA);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image.isPremultipliedAlpha());
    EXPECT_EQ(test::imageBytes(image), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Image, TruncatedRunLengthTgaLoadsWithItsMissingPixelsZero) {
    test::TgaSpec spec;
    spec.type = 10;
    spec.width = 3;
    spec.height = 2;
    spec.bits = 32;
    // A run of 2 (B, G, R, A = 3, 2, 1, 9), then a raw packet of 4 cut after its first pixel.
    Image image;
    ASSERT_TRUE(decode(image, test::tga(spec, {0x81, 3, 2, 1, 9, 0x03, 6, 5, 4, 8, 7})));
    EXPECT_EQ(image.getFileType(), Image::Format::TGA);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    Bytes expected = {1, 2, 3, 9, 1, 2, 3, 9, 4, 5, 6, 8};
    expected.resize(3 * 2 * 4, 0);
    EXPECT_EQ(test::imageBytes(image), expected);
}

TEST(Image, TinyTgaClaimingAGigabyteIsRefused) {
    Image image;
    EXPECT_FALSE(decode(image, fixtureBytes("rle-huge-claim.tga")));
    EXPECT_EQ(image.getData(), nullptr);
}

TEST(Image, TgaDepthsChooseTheRenderFormat) {
    struct Case {
        uint8_t type, bits;
        PixelFormat format;  // NONE: refused
    };
    const Case cases[] = {
        {2, 32, PixelFormat::RGBA8888}, {2, 24, PixelFormat::RGB888}, {10, 16, PixelFormat::RGB5A1},
        {3, 8, PixelFormat::I8},        {2, 8, PixelFormat::NONE},    {3, 16, PixelFormat::NONE},
    };
    for (const Case& c : cases) {
        test::TgaSpec spec;
        spec.type = c.type;
        spec.bits = c.bits;
        Bytes pixels = c.type == 10 ? Bytes{0x80} : Bytes{};
        pixels.resize(pixels.size() + c.bits / 8, 1);
        Image image;
        bool ok = decode(image, test::tga(spec, pixels));
        EXPECT_EQ(ok, c.format != PixelFormat::NONE) << int(c.type) << "/" << int(c.bits);
        if (ok) {
            EXPECT_EQ(image.getRenderFormat(), c.format);
            EXPECT_EQ(image.getDataLen(), c.bits / 8);
        }
    }
}

TEST(Image, DetectFormat) {
    struct Case {
        Bytes bytes;
        Image::Format type;
    };
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0};
    Bytes webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0};
    Bytes pvr2(52, 0);
    std::memcpy(&pvr2[44], "PVR!", 4);
    Bytes pvr3(52, 0);
    std::memcpy(&pvr3[0], "PVR\x03", 4);
    const Case cases[] = {
        {png, Image::Format::PNG},
        {Bytes(png.begin(), png.end() - 1), Image::Format::UNKNOWN},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {{0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {{'I', 'I', 0x2A, 0, 0}, Image::Format::TIFF},
        {{'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
        {webp, Image::Format::WEBP},
        {pvr2, Image::Format::PVR},
        {pvr3, Image::Format::PVR},
        {Bytes(pvr3.begin(), pvr3.end() - 1), Image::Format::UNKNOWN},
        {test::pkm(4, 4, {}), Image::Format::ETC},
        {{'D', 'D', 'S'}, Image::Format::S3TC},
        {{0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {{1, 2, 3}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), ssize_t(c.bytes.size())), c.type)
            << "first byte " << int(c.bytes[0]) << ", " << c.bytes.size() << " bytes";
}

TEST(Image, ShortJpegSignatureFallsThroughToTgaAndFails) {
    Bytes bytes = {0xFF, 0xD8, 0xFF, 0xE0};
    Image image;
    EXPECT_FALSE(decode(image, bytes));
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
}

TEST(Image, EmptyAndNullDataFail) {
    Image image;
    EXPECT_FALSE(image.initWithImageData(nullptr, 10));
    Bytes one = {0};
    EXPECT_FALSE(image.initWithImageData(one.data(), 0));
    EXPECT_FALSE(image.initWithImageData(one.data(), -1));
}

TEST(Image, BrokenWrappersFail) {
    Bytes png = fixtureBytes("rgba.png");
    Bytes gz = gzipped(png);
    gz.resize(gz.size() / 2);
    Bytes sc = scz(png);
    sc[7] = 3;  // version 3 is refused
    for (const Bytes& b : {gz, sc}) {
        Image image;
        EXPECT_FALSE(decode(image, b));
    }
}

TEST(Image, TiffWhosePixelsCannotBeReadFails) {
    // Point the strip offset (tag 273) past the end of the file.
    Bytes tif = fixtureBytes("rgba16.tif");
    ASSERT_EQ(tif[0], 'I');
    uint32_t ifd = tif[4] | (tif[5] << 8) | (tif[6] << 16) | (uint32_t(tif[7]) << 24);
    int entries = tif[ifd] | (tif[ifd + 1] << 8);
    bool patched = false;
    for (int i = 0; i < entries; ++i) {
        size_t at = ifd + 2 + size_t(i) * 12;
        if ((tif[at] | (tif[at + 1] << 8)) == 273) {
            test::putLE32(tif, at + 8, uint32_t(tif.size() - 4));
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    Image image;
    EXPECT_FALSE(decode(image, tif));
}

TEST(Image, SmallTiffsDecode) {
    Image image;
    ASSERT_TRUE(decode(image, test::tiff(2, 2, 1, {0, 85, 170, 255})));
    EXPECT_EQ(image.getFileType(), Image::Format::TIFF);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(test::imageBytes(image),
              (Bytes{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));

    // Run-length packets of 128 bytes: 8 bytes describe 512 pixels, well within the bound.
    ASSERT_TRUE(decode(image, test::tiff(256, 2, 32773, {0x81, 7, 0x81, 7, 0x81, 7, 0x81, 7})));
    const Bytes pixels = test::imageBytes(image);
    ASSERT_EQ(pixels.size(), 256u * 2 * 4);
    EXPECT_EQ(pixels[4 * 300], 7);
    EXPECT_EQ(pixels[4 * 511 + 3], 255);
}

// A few bytes cannot describe more pixels than the compression's largest expansion
// allows: such files are refused before their pixels are allocated.
TEST(Image, TinyTiffsClaimingAGigabyteAreRefused) {
    for (uint16_t compression : {1, 5, 8, 32773}) {
        SCOPED_TRACE(compression);
        Image image;
        EXPECT_FALSE(decode(image, test::tiff(16384, 16384, compression, {0x81, 7, 0x81, 7})));
        EXPECT_EQ(image.getData(), nullptr);
    }
}

Bytes pngWithSize(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height}) png.insert(png.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    png.insert(png.end(), {8, 6, 0, 0, 0});
    uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    png.insert(png.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return png;
}

TEST(Image, OversizedImagesFailBeforeAllocating) {
    Image png;
    EXPECT_FALSE(decode(png, pngWithSize(1000000, 1000000)));

    // A greyscale JPEG whose frame header claims 60000 x 60000 pixels.
    Bytes jpg = fixtureBytes("gray.jpg");
    size_t sof = 0;
    for (size_t i = 2; i + 8 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC1)) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    test::putBE16(jpg, sof + 5, 60000);
    test::putBE16(jpg, sof + 7, 60000);
    Image big;
    EXPECT_FALSE(decode(big, jpg));
}

TEST(Image, CorruptPngChecksumFails) {
    Bytes png = fixtureBytes("rgb.png");
    png[png.size() - 20] ^= 0x55;  // inside the image data chunk
    Image image;
    EXPECT_FALSE(decode(image, png));
}

TEST(Image, PremultipliedAlphaRoundsLikeTheGpu) {
    Bytes pixels = {200, 100, 50, 128, 255, 255, 255, 0, 255, 255, 255, 255};
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 1, 8, false));
    EXPECT_FALSE(image.isPremultipliedAlpha());
    image.premultipliedAlpha();
    EXPECT_TRUE(image.isPremultipliedAlpha());
    EXPECT_EQ(test::imageBytes(image), (Bytes{100, 50, 25, 128, 0, 0, 0, 0, 255, 255, 255, 255}));
}

TEST(Image, RawDataIsCopiedAsRgba) {
    Bytes pixels(16, 0xFF);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 16, 2, 2, 8, true));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image.getDataLen(), 16);
    EXPECT_TRUE(image.isPremultipliedAlpha());
    EXPECT_EQ(image.getBitPerPixel(), 32);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_FALSE(image.isCompressed());
    Image empty;
    EXPECT_FALSE(empty.initWithRawData(pixels.data(), 16, 0, 2, 8, false));
    EXPECT_FALSE(empty.initWithRawData(pixels.data(), 15, 2, 2, 8, false));  // too few bytes
}

TEST(Image, ConstructedEmpty) {
    Image image;
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(int(image.getFileType()), 10);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::NONE);
    EXPECT_FALSE(image.isPremultipliedAlpha());
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
}

TEST(Image, ReadsFilesThroughTheSearchPathsAndKeepsTheFullPath) {
    test::TempDir dir;
    Bytes png = fixtureBytes("rgb.png");
    std::string path = dir.file("art/picture.png");
    ASSERT_TRUE(test::writeFile(path, std::string(png.begin(), png.end())));
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    files->setSearchPaths({dir.path() + "/art/"});

    Image image;
    ASSERT_TRUE(image.initWithImageFile("picture.png"));
    EXPECT_EQ(image.getFilePath(), path);
    EXPECT_EQ(image.getWidth(), 3);
    Image threadSafe;
    ASSERT_TRUE(threadSafe.initWithImageFileThreadSafe(path));
    EXPECT_EQ(threadSafe.getFilePath(), path);
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile("missing.png"));
    FileUtils::destroyInstance();
}

// ---- Saving -------------------------------------------------------------------------

Bytes readBack(const std::string& path) {
    std::string s = test::readFile(path);
    return Bytes(s.begin(), s.end());
}

TEST(ImageSave, RgbaToPngKeepsAlphaAndRoundTrips) {
    Image source;
    ASSERT_TRUE(decode(source, fixtureBytes("palette_trns.png")));
    test::TempDir dir;
    std::string path = dir.file("out.png");
    ASSERT_TRUE(source.saveToFile(path, false));
    Bytes written = readBack(path);
    ASSERT_GT(written.size(), 26u);
    EXPECT_EQ(written[25], 6) << "colour type RGBA";
    Image again;
    ASSERT_TRUE(decode(again, written));
    EXPECT_EQ(again.getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(test::imageBytes(again), test::imageBytes(source));
}

TEST(ImageSave, RgbaToPngAsRgbDropsAlpha) {
    Bytes pixels = {10, 20, 30, 255, 40, 50, 60, 255};
    Image source;
    ASSERT_TRUE(source.initWithRawData(pixels.data(), 8, 2, 1, 8, false));
    test::TempDir dir;
    std::string path = dir.file("Out.PNG");
    ASSERT_TRUE(source.saveToFile(path, true));
    Image again;
    ASSERT_TRUE(decode(again, readBack(path)));
    EXPECT_EQ(again.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(test::imageBytes(again), (Bytes{10, 20, 30, 40, 50, 60}));
}

TEST(ImageSave, RgbToPngRoundTripsExactly) {
    Image source;
    ASSERT_TRUE(decode(source, fixtureBytes("rgb.png")));
    test::TempDir dir;
    ASSERT_TRUE(source.saveToFile(dir.file("rgb.png")));
    Image again;
    ASSERT_TRUE(decode(again, readBack(dir.file("rgb.png"))));
    EXPECT_EQ(test::imageBytes(again), test::imageBytes(source));
}

TEST(ImageSave, RgbaToJpegWritesTwentyFourBits) {
    Bytes pixels;
    for (int i = 0; i < 64; ++i) test::append(pixels, {200, 100, 50, 255});
    Image source;
    ASSERT_TRUE(source.initWithRawData(pixels.data(), ssize_t(pixels.size()), 8, 8, 8, false));
    test::TempDir dir;
    std::string path = dir.file("out.jpg");
    ASSERT_TRUE(source.saveToFile(path, false));
    Bytes written = readBack(path);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xD8);
    Image again;
    ASSERT_TRUE(decode(again, written));
    EXPECT_EQ(again.getRenderFormat(), PixelFormat::RGB888);
    for (int i = 0; i < 64 * 3; ++i) EXPECT_NEAR(again.getData()[i], pixels[(i / 3) * 4 + i % 3], 3);
}

TEST(ImageSave, FailuresAreReported) {
    Image grey;
    ASSERT_TRUE(decode(grey, fixtureBytes("gray16.png")));
    test::TempDir dir;
    EXPECT_FALSE(grey.saveToFile(dir.file("grey.png")));  // I8 cannot be saved

    Image rgb;
    ASSERT_TRUE(decode(rgb, fixtureBytes("rgb.png")));
    EXPECT_FALSE(rgb.saveToFile(dir.file("no/such/folder/out.png")));
    EXPECT_FALSE(rgb.saveToFile(dir.file("no/such/folder/out.jpg")));

    Image empty;
    EXPECT_FALSE(empty.saveToFile(dir.file("empty.png")));
}

}  // namespace
}  // namespace stage
