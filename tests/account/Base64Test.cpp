/*
 * Pins encoding and decoding to known pairs, then the decoder's tolerance: whitespace and padding
 * signs are skipped wherever they stand, while other foreign characters or a leftover single
 * letter make the whole result empty of a value.
 */
#include "ComPlatfrom/common/Base64.h"

#include <gtest/gtest.h>

namespace stage::account::test {

TEST(Base64Test, EncodesGroupsWithPadding) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::base64Encoding(c.bytes), c.text);
        EXPECT_EQ(Base64::dataWithBase64EncodedString(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Test, LongInputHasNoLineBreaks) {
    const std::string text = Base64::base64Encoding(std::string(300, 'x'));
    // 300 bytes are 100 groups of three, each giving four letters.
    EXPECT_EQ(text.size(), 400u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64Test, DecodingSkipsWhitespaceAndEveryPaddingSign) {
    const std::string bytes = "any carnal pleas";
    const std::string padded = Base64::base64Encoding(bytes);
    ASSERT_EQ(padded, "YW55IGNhcm5hbCBwbGVhcw==");
    for (const std::string text : {"YW55IGNhcm5hbCBwbGVhcw", " YW55 IGNh\tcm5h\r\nbCBw\vbGVh\fcw = =",
                                   "YW=55IGNhcm5hbCBwbGVhcw=="})
        EXPECT_EQ(Base64::dataWithBase64EncodedString(text), bytes) << text;
}

TEST(Base64Test, InvalidTextGivesNoneNeverPartialBytes) {
    // One letter carries six bits, too few for a byte, so "TWFuT" fails although its first four
    // letters decode.
    for (const std::string text : {"TWFu!", "T", "TWFuT", "TWFu\xC3\xA9", "TW-u", "====T"})
        EXPECT_EQ(Base64::dataWithBase64EncodedString(text), std::nullopt) << text;
    // Padding alone is valid and gives an empty string, which is distinct from no value.
    EXPECT_EQ(Base64::dataWithBase64EncodedString("===="), std::string());
}

}  // namespace stage::account::test
