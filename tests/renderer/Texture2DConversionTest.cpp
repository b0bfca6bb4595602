/*
 * Checks Texture2D::convertDataToFormat() byte by byte with two tables. The first lists supported
 * format pairs with their exact output, which comes back in a new array that the caller must
 * delete. The second lists pairs that are not converted, where the input pointer itself comes back
 * and must not be deleted. The returned format tells the two cases apart, except when source and
 * target are the same.
 */
#include "stage/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace stage {
namespace {

using PF = Texture2D::PixelFormat;
using Bytes = std::vector<uint8_t>;

// A 16-bit pixel as it lies in memory (machine byte order).
Bytes u16(uint16_t value) {
    Bytes out(2);
    std::memcpy(out.data(), &value, 2);
    return out;
}

struct Conversion {
    PF from;
    PF to;
    Bytes input;
    Bytes expected;
};

// Narrow channels keep their top bits. For RGB565, 255, 128 and 64 become 31, 32 and 8, packed as
// 0xF800 + 0x0400 + 0x0008 = 0xFC08. RGB5A1 keeps only the top alpha bit, so 200 gives 1 and 127
// gives 0. Grey is weighted and rounded: 0.299, 0.587 and 0.114 give 158.68, hence 159. Sources
// without alpha count as opaque. In the last rows, 10 bytes of RGBA8888 hold two whole pixels and
// the final two bytes are dropped.
const Conversion kConversions[] = {
    // One RGBA8888 pixel (255, 128, 64, 200).
    {PF::RGBA8888, PF::RGB888, {255, 128, 64, 200}, {255, 128, 64}},
    {PF::RGBA8888, PF::RGB565, {255, 128, 64, 200}, u16(0xFC08)},
    {PF::RGBA8888, PF::A8, {255, 128, 64, 200}, {200}},
    {PF::RGBA8888, PF::I8, {255, 128, 64, 200}, {159}},
    {PF::RGBA8888, PF::AI88, {255, 128, 64, 200}, {159, 200}},
    {PF::RGBA8888, PF::RGBA4444, {255, 128, 64, 200}, u16(0xF84C)},
    {PF::RGBA8888, PF::RGB5A1, {255, 128, 64, 200}, u16(0xFC11)},
    {PF::RGBA8888, PF::RGB5A1, {255, 128, 64, 127}, u16(0xFC10)},
    // RGB888 (255, 128, 64).
    {PF::RGB888, PF::RGBA8888, {255, 128, 64}, {255, 128, 64, 255}},
    {PF::RGB888, PF::RGB565, {255, 128, 64}, u16(0xFC08)},
    {PF::RGB888, PF::I8, {255, 128, 64}, {159}},
    {PF::RGB888, PF::AI88, {255, 128, 64}, {159, 255}},
    {PF::RGB888, PF::RGBA4444, {255, 128, 64}, u16(0xF84F)},
    {PF::RGB888, PF::RGB5A1, {255, 128, 64}, u16(0xFC11)},
    // I8 200.
    {PF::I8, PF::RGBA8888, {200}, {200, 200, 200, 255}},
    {PF::I8, PF::RGB888, {200}, {200, 200, 200}},
    {PF::I8, PF::RGB565, {200}, u16(0xCE59)},
    {PF::I8, PF::AI88, {200}, {200, 255}},
    {PF::I8, PF::RGBA4444, {200}, u16(0xCCCF)},
    {PF::I8, PF::RGB5A1, {200}, u16(0xCE73)},
    // AI88 (200, 100).
    {PF::AI88, PF::RGBA8888, {200, 100}, {200, 200, 200, 100}},
    {PF::AI88, PF::RGB888, {200, 100}, {200, 200, 200}},
    {PF::AI88, PF::RGB565, {200, 100}, u16(0xCE59)},
    {PF::AI88, PF::A8, {200, 100}, {100}},
    {PF::AI88, PF::I8, {200, 100}, {200}},
    {PF::AI88, PF::RGBA4444, {200, 100}, u16(0xCCC6)},
    {PF::AI88, PF::RGB5A1, {200, 100}, u16(0xCE72)},
    // Several pixels; a trailing partial pixel is ignored.
    {PF::RGBA8888, PF::RGB888, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 5, 6, 7}},
    {PF::RGB888, PF::I8, {0, 0, 0, 255, 255, 255, 7}, {0, 255}},
};

TEST(Texture2DConversionTest, ConvertsToExactValues) {
    for (const Conversion& c : kConversions) {
        // Names the format pair in a failure message, since all rows share the same checks.
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " to " << int(c.to));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const PF result = Texture2D::convertDataToFormat(c.input.data(), ssize_t(c.input.size()), c.from, c.to,
                                                         &out, &outLen);
        EXPECT_EQ(result, c.to);
        // Stops the test before delete[] if the input came back, because that memory belongs to
        // the vector.
        ASSERT_NE(out, c.input.data());
        EXPECT_EQ(Bytes(out, out + outLen), c.expected);
        delete[] out;
    }
}

struct Unchanged {
    PF from;
    PF to;
};

const Unchanged kUnchanged[] = {
    {PF::RGB888, PF::A8},          // not a target of RGB888
    {PF::I8, PF::A8},
    {PF::RGBA8888, PF::RGBA8888},  // same format
    {PF::RGBA8888, PF::AUTO},
    {PF::RGB565, PF::RGBA8888},    // not a source
    {PF::BGRA8888, PF::RGBA8888},
};

TEST(Texture2DConversionTest, UnsupportedPairsKeepTheData) {
    // 12 bytes are a whole number of pixels at one, two, three or four bytes each, so no row is
    // refused because of a partial pixel.
    const Bytes input = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    for (const Unchanged& c : kUnchanged) {
        SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " to " << int(c.to));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(input.data(), ssize_t(input.size()), c.from, c.to, &out, &outLen),
                  c.from);
        // The very same pointer is expected, not an equal copy, so there is nothing to free here.
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, ssize_t(input.size()));
    }
}

}  // namespace
}  // namespace stage
