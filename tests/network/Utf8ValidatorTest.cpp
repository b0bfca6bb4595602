// Text checked as it arrives: whole, byte by byte, and against the foundation's converter.
#include "stage/network/Utf8Validator.h"

#include "stage/foundation/UTFConvert.h"

#include <gtest/gtest.h>

#include <string>

using stage::network::Utf8Validator;

namespace {

struct TextCase {
    const char* what;
    std::string bytes;
    bool valid;          // valid and whole
    size_t failsAfter;   // for invalid text: bytes read before the one that fails (npos: ends inside a character)
};

const size_t kEndsInside = std::string::npos;

const TextCase kCases[] = {
    {"empty", "", true, 0},
    {"ASCII longer than a word", "the quick brown fox", true, 0},
    {"two, three and four bytes", "\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80", true, 0},
    {"the edges",
     "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true,
     0},
    {"a stray continuation", "ab\x80", false, 2},
    {"an overlong two-byte form", "\xc0\xaf", false, 0},
    {"C1 lead", "\xc1\xbf", false, 0},
    {"an overlong three-byte form", "\xe0\x9f\xbf", false, 1},
    {"a surrogate half", "a\xed\xa0\x80", false, 2},
    {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", false, 1},
    {"past U+10FFFF", "\xf4\x90\x80\x80", false, 1},
    {"F5 lead", "\xf5\x80\x80\x80", false, 0},
    {"FF", "xxxxxxxxxx\xff", false, 10},
    {"a lead without its continuation", "\xe2\x82(", false, 2},
    {"ends inside a character", "ok\xf0\x9f\x98", false, kEndsInside},
};

TEST(Utf8Validator, WholeAndBytewise) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        Utf8Validator whole;
        const bool read = whole.feed(bytes, c.bytes.size());
        EXPECT_EQ(whole.complete(), c.valid);
        EXPECT_EQ(read, c.valid || c.failsAfter == kEndsInside);
        EXPECT_EQ(Utf8Validator::isValid(c.bytes.data(), c.bytes.size()), c.valid);
        // Byte by byte, the first byte refused is the one that cannot belong.
        Utf8Validator bytewise;
        size_t accepted = 0;
        while (accepted < c.bytes.size() && bytewise.feed(bytes + accepted, 1)) ++accepted;
        if (c.valid || c.failsAfter == kEndsInside) {
            EXPECT_EQ(accepted, c.bytes.size());
            EXPECT_EQ(bytewise.complete(), c.valid);
        } else {
            EXPECT_EQ(accepted, c.failsAfter);
            EXPECT_TRUE(bytewise.failed());
            // Refused for good, until reset.
            EXPECT_FALSE(bytewise.feed(reinterpret_cast<const unsigned char*>("a"), 1));
            bytewise.reset();
            EXPECT_TRUE(bytewise.feed(reinterpret_cast<const unsigned char*>("a"), 1));
            EXPECT_TRUE(bytewise.complete());
        }
    }
}

// Every sequence of up to two bytes, and the three- and four-byte ones of every lead and
// second byte with the edges of the byte ranges after them, agrees with the foundation's converter.
TEST(Utf8Validator, AgreesWithTheConverter) {
    auto agree = [](const unsigned char* bytes, size_t length) {
        Utf8Validator v;
        v.feed(bytes, length);
        const UTF8* from = bytes;
        return v.complete() == isLegalUTF8String(&from, bytes + length);
    };
    unsigned char s[4];
    for (int a = 0; a < 256; ++a) {
        s[0] = static_cast<unsigned char>(a);
        ASSERT_TRUE(agree(s, 1)) << a;
        for (int b = 0; b < 256; ++b) {
            s[1] = static_cast<unsigned char>(b);
            ASSERT_TRUE(agree(s, 2)) << a << " " << b;
        }
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xe0, 0xf4, 0xff};
    for (int a = 0xe0; a < 256; ++a) {
        s[0] = static_cast<unsigned char>(a);
        for (int b = 0; b < 256; ++b) {
            s[1] = static_cast<unsigned char>(b);
            for (unsigned char c : edges) {
                s[2] = c;
                ASSERT_TRUE(agree(s, 3)) << a << " " << b << " " << int(c);
                if (a < 0xf0) continue;
                for (unsigned char d : edges) {
                    s[3] = d;
                    ASSERT_TRUE(agree(s, 4)) << a << " " << b << " " << int(c) << " " << int(d);
                }
            }
        }
    }
}

}  // namespace
