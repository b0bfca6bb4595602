/*
 * Checks the Base64 decoder at two levels. The helper calls base64Decode, which hands back a
 * buffer for the caller to free, and copies the outcome into a plain struct that the tests
 * compare. The cases cover whitespace, padding, cut-off input and errors, and end with a round
 * trip through an encoder written here.
 */
#include "stage/foundation/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Decoded {
    int length;
    bool hasBuffer;
    std::string bytes;
};

Decoded decode(const std::string& text) {
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);  // must be overwritten
    int n = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<unsigned int>(text.size()), &out);
    // A null buffer marks an error and gives empty bytes. A buffer with length 0 is a valid empty
    // result, so the length alone cannot tell the two apart.
    Decoded d{n, out != nullptr, out ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : ""};
    std::free(out);
    return d;
}

TEST(Base64Test, DecodesTable) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"TWFu", "Man"},
        {"TW\nFu", "Man"},
        {"T W\r\nF u", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWF", ""},  // unpadded leftovers are dropped
        {"TWFuTW", "Man"},
        {"SGVsbG8sIFdvcmxkIQ==", "Hello, World!"},
        {"TWFu=TWFu", "Man"},  // decoding stops at the first "="
        {"+/+/", "\xFB\xFF\xBF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Decoded d = decode(c.in);
        EXPECT_EQ(d.length, static_cast<int>(c.out.size())) << c.in;
        EXPECT_EQ(d.bytes, c.out) << c.in;
        EXPECT_TRUE(d.hasBuffer) << c.in;
    }
}

// One character carries 6 bits, too few for a byte. The whole input is then refused: "TWFuT=" does
// not even give back the "Man" of its first group.
TEST(Base64Test, ALoneCharacterBeforePaddingIsAnError) {
    for (const char* text : {"T=", "TWFuT=", "T==="}) {
        Decoded d = decode(text);
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_FALSE(d.hasBuffer) << text;
    }
}

TEST(Base64Test, LowLevelDecoderReportsErrors) {
    unsigned char out[8] = {};
    unsigned int len = 99;
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFu"), 4, out, &len), 0);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFuT="), 6, out, &len), 1);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>(""), 0, out, &len), 0);
    EXPECT_EQ(len, 0u);
}

TEST(Base64Test, AllByteValuesRoundTrip) {
    // Encode all 256 byte values with a small encoder of our own, then decode.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string raw;
    for (int i = 0; i < 256; ++i) raw.push_back(static_cast<char>(i));
    raw += "xy";  // leaves a two-byte tail
    std::string text;
    for (size_t i = 0; i < raw.size(); i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5 and 46, or "TWFu". The unsigned casts keep bytes from 0x80 up from
        // sign-extending over the others.
        unsigned int v = static_cast<unsigned char>(raw[i]) << 16;
        if (i + 1 < raw.size()) v |= static_cast<unsigned char>(raw[i + 1]) << 8;
        if (i + 2 < raw.size()) v |= static_cast<unsigned char>(raw[i + 2]);
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += i + 1 < raw.size() ? alphabet[(v >> 6) & 63] : '=';
        text += i + 2 < raw.size() ? alphabet[v & 63] : '=';
    }
    Decoded d = decode(text);
    EXPECT_EQ(d.bytes, raw);
}

}  // namespace
