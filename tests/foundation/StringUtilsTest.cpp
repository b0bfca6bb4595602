/*
 * Pins down the text helpers: printf-style formatting, number printing, UTF-8 and UTF-16
 * conversion, character counting, character classes and trimming. The tests concentrate on edges,
 * such as empty input, malformed sequences, embedded zero bytes and the code points on either side
 * of a range. The helpers differ in how they treat failure and zero bytes, so a caller can't carry
 * one function's rule over to another.
 */
#include "stage/foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace {

TEST(StringUtilsTest, FormatWorksLikePrintf) {
    EXPECT_EQ(StringUtils::format("<Layer | Tag = %d>", 7), "<Layer | Tag = 7>");
    EXPECT_EQ(StringUtils::format("%s-%.2f", "x", 1.5), "x-1.50");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
}

TEST(StringUtilsTest, FormatCutsOverlongOutput) {
    std::string big(150000, 'z');
    std::string out = StringUtils::format("%s", big.c_str());
    // The limit is 100 * 1024 - 1 characters; the rest is dropped without an error.
    EXPECT_EQ(out.size(), 102399u);
    EXPECT_EQ(out, big.substr(0, 102399));
}

// Streams print six significant digits by default, so pi ends at 3.14159, and 1e7 needs an
// exponent because it has eight digits.
TEST(StringUtilsTest, ToStringUsesStreamDefaults) {
    EXPECT_EQ(StringUtils::toString(42), "42");
    EXPECT_EQ(StringUtils::toString(-3), "-3");
    EXPECT_EQ(StringUtils::toString(0.1f), "0.1");
    EXPECT_EQ(StringUtils::toString(1e7f), "1e+07");
    EXPECT_EQ(StringUtils::toString(2.0f), "2");
    EXPECT_EQ(StringUtils::toString(3.14159265f), "3.14159");
}

TEST(StringUtilsTest, UTF8ToUTF16) {
    std::u16string out = u"old";
    EXPECT_TRUE(StringUtils::UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());

    // One character each of one, two, three and four bytes; the last becomes a surrogate pair, so
    // the result has five units.
    EXPECT_TRUE(StringUtils::UTF8ToUTF16("h\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, u"h\u00E9\u4E2D\U0001F600");

    // Invalid input leaves the output as it was.
    out = u"keep";
    // A stray continuation byte fails the whole conversion; the valid "ab" before it isn't
    // delivered. The next case fails because a three-byte sequence stops after two.
    EXPECT_FALSE(StringUtils::UTF8ToUTF16("ab\x80", out));
    EXPECT_EQ(out, u"keep");
    EXPECT_FALSE(StringUtils::UTF8ToUTF16("ab\xE4\xB8", out));
    EXPECT_EQ(out, u"keep");
    EXPECT_FALSE(StringUtils::UTF8ToUTF16("\xED\xA0\x80", out));  // encoded surrogate
    EXPECT_EQ(out, u"keep");

    // The text ends at an embedded NUL.
    EXPECT_TRUE(StringUtils::UTF8ToUTF16(std::string("a\0b", 3), out));
    EXPECT_EQ(out, u"a");
}

TEST(StringUtilsTest, UTF16ToUTF8) {
    std::string out = "old";
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"", out));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"h\u00E9\U0001F600", out));
    EXPECT_EQ(out, "h\xC3\xA9\xF0\x9F\x98\x80");

    // In this direction a failure empties the output instead of keeping it. The high surrogate
    // 0xD800 has no low surrogate after it.
    out = "junk";
    EXPECT_FALSE(StringUtils::UTF16ToUTF8(std::u16string{u'a', char16_t(0xD800), u'b'}, out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsTest, CharacterCount) {
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("a\xC3\xA9"), 2);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("\xE4\xB8\xAD\xE6\x96\x87!"), 3);
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(""), 0);
    // Malformed text counts as 0, the same result as an empty string, so 0 alone doesn't tell them
    // apart.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("a\x80"), 0);
    // A zero byte is a character; what follows it counts too.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(std::string("a\0\0\xC3\xA9", 5)), 4);
    // Counting goes on past the zero byte, so the bad byte behind it still makes the result 0.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(std::string("a\0\x80", 3)), 0);
}

TEST(StringUtilsTest, IsUnicodeSpace) {
    const char16_t spaces[] = {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char16_t c : spaces) EXPECT_TRUE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
    // Mostly direct neighbours of the accepted values, such as 0x84 before 0x85; the zero-width
    // 0x200B and 0xFEFF don't count as spaces.
    const char16_t others[] = {0x08, 0x0E, 'a', 0x1F, 0x21, 0x84, 0x200B, 0x2027, 0x202E, 0x3001, 0xFEFF};
    for (char16_t c : others) EXPECT_FALSE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
}

TEST(StringUtilsTest, IsCJKUnicode) {
    const char16_t cjk[] = {0x2E80, 0x2FDF, 0x2FF0, 0x3042, 0x30FF, 0x3100, 0x31BF, 0x31C0, 0x4DFF,
                            0x4E00, 0x4E2D, 0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F};
    for (char16_t c : cjk) EXPECT_TRUE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
    // Values just outside the accepted ranges, for instance 0x2FE0 after 0x2FDF and 0x9FC0 after
    // 0x9FBF, catch a bound that is off by one.
    const char16_t others[] = {'a', 0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF, 0xFB00,
                               0xFE2F, 0xFE50, 0xFF10};
    for (char16_t c : others) EXPECT_FALSE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
}

// Trimming works at the end alone: leading and inner spaces stay, and a vector of nothing but
// spaces becomes empty.
TEST(StringUtilsTest, TrimUTF16Vector) {
    struct Case {
        std::vector<char16_t> in, out;
    };
    const Case cases[] = {
        {{u'a', u' ', 0x3000}, {u'a'}},
        {{u' ', u'a'}, {u' ', u'a'}},
        {{}, {}},
        {{u' ', u'\t', 0x3000}, {}},
        {{u'a', u' ', u'b', u'\n'}, {u'a', u' ', u'b'}},
    };
    for (const auto& c : cases) {
        std::vector<char16_t> v = c.in;
        StringUtils::trimUTF16Vector(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(StringUtilsTest, GetIndexOfLastNotChar16) {
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'a', u'b', u' ', u' '}, u' '), 1);
    // With no other character to find, the result is -1, so callers must check before using it as
    // an index.
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({}, u' '), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u' ', u' '}, u' '), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'x'}, u' '), 0);
}

}  // namespace
}  // namespace stage
