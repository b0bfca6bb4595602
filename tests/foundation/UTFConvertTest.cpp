/*
 * Exercises UTF-8 validation and the conversions between UTF-8, UTF-16 and UTF-32, first through
 * low-level functions and then through the wrappers in namespace llvm. The low-level converters
 * take the addresses of a source and a target cursor, with an end pointer for both, and return a
 * result code. When one stops early, the source cursor is expected at the start of the character
 * that could not be handled and the target cursor behind the last whole character, so the tests
 * compare cursors as well as codes.
 */
#include "stage/foundation/UTFConvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes ints because a value such as 0xC3 would be a narrowing error in a braced list of signed
// char. A 0x00 is kept and counts in size().
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Points into the string's own storage, so the string must outlive the pointer. Repeated calls on
// an unchanged string give the same address, which the cursor comparisons below rely on.
const UTF8* u8(const std::string& s) { return reinterpret_cast<const UTF8*>(s.data()); }
const char* c8(const std::string& s) { return s.c_str(); }

// --- isLegalUTF8 -----------------------------------------------------------------------

struct LegalCase {
    const char* name;
    std::string seq;
    bool legal;
};

// The rows sit on both sides of the limits. E0 9F 80 would decode to 0x7C0, which fits in two
// bytes, ED A0 80 to the surrogate 0xD800, F0 8F BF BF to 0xFFFF, which fits in three bytes, and
// F4 90 80 80 to 0x110000, one past the last code point.
TEST(UTFConvertTest, IsLegalUTF8FollowsTheWellFormedTable) {
    const LegalCase cases[] = {
        {"ascii", bytes({0x41}), true},
        {"nul", bytes({0x00}), true},
        {"two byte", bytes({0xC3, 0xA9}), true},
        {"overlong C0", bytes({0xC0, 0x80}), false},
        {"overlong C1", bytes({0xC1, 0xBF}), false},
        {"lone continuation", bytes({0x80}), false},
        {"bad continuation", bytes({0xC3, 0x41}), false},
        {"three byte", bytes({0xE2, 0x82, 0xAC}), true},
        {"E0 needs A0", bytes({0xE0, 0x9F, 0x80}), false},
        {"E0 A0 ok", bytes({0xE0, 0xA0, 0x80}), true},
        {"ED surrogate", bytes({0xED, 0xA0, 0x80}), false},
        {"ED 9F ok", bytes({0xED, 0x9F, 0xBF}), true},
        {"four byte", bytes({0xF0, 0x9F, 0x98, 0x80}), true},
        {"F0 needs 90", bytes({0xF0, 0x8F, 0xBF, 0xBF}), false},
        {"F4 8F ok", bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {"F4 above max", bytes({0xF4, 0x90, 0x80, 0x80}), false},
        {"F5 lead", bytes({0xF5, 0x80, 0x80, 0x80}), false},
        {"length disagrees with lead", bytes({0xC3}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLegalUTF8(u8(c.seq), static_cast<int>(c.seq.size())), c.legal) << c.name;
    EXPECT_FALSE(isLegalUTF8(u8(bytes({0xF8, 0x88, 0x80, 0x80, 0x80})), 5));
}

TEST(UTFConvertTest, IsLegalUTF8StringStopsAtTheFirstBadSequence) {
    std::string good = "a" + bytes({0xC3, 0xA9}) + bytes({0xF0, 0x9F, 0x98, 0x80});
    const UTF8* cursor = u8(good);
    EXPECT_TRUE(isLegalUTF8String(&cursor, u8(good) + good.size()));
    EXPECT_EQ(cursor, u8(good) + good.size());

    std::string bad = "ab" + bytes({0x80}) + "c";
    cursor = u8(bad);
    EXPECT_FALSE(isLegalUTF8String(&cursor, u8(bad) + bad.size()));
    EXPECT_EQ(cursor, u8(bad) + 2);

    // E2 announces three bytes and two are there. The cursor must stay at offset 1, on the lead
    // byte, and not move into the unfinished sequence.
    std::string truncated = "a" + bytes({0xE2, 0x82});
    cursor = u8(truncated);
    EXPECT_FALSE(isLegalUTF8String(&cursor, u8(truncated) + truncated.size()));
    EXPECT_EQ(cursor, u8(truncated) + 1);
}

// A result of 0 stands for an empty string, a null pointer and invalid text alike, so a caller
// cannot tell them apart by the number.
TEST(UTFConvertTest, GetUTF8StringLengthCountsCharacters) {
    EXPECT_EQ(getUTF8StringLength(c8(std::string("a") + bytes({0xC3, 0xA9}))), 2);
    EXPECT_EQ(getUTF8StringLength(c8(std::string(""))), 0);
    EXPECT_EQ(getUTF8StringLength(nullptr), 0);
    EXPECT_EQ(getUTF8StringLength(c8(bytes({0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}))), 2);
    // A stray continuation byte anywhere makes the whole text invalid.
    EXPECT_EQ(getUTF8StringLength(c8(bytes({0x80, 'a'}))), 0);
    EXPECT_EQ(getUTF8StringLength(c8(std::string("a") + bytes({0x80}) + "b")), 0);
    EXPECT_EQ(getUTF8StringLength(c8(std::string("ab") + bytes({0x80}))), 0);
}

TEST(UTFConvertTest, GetUTF8StringLengthDoesNotReadPastTheTerminator) {
    // A lead byte announcing four bytes right before the NUL, in an exactly sized buffer.
    std::vector<char> text = {'a', '\xF0', '\0'};
    // F0 announces three more bytes, but the NUL is the last one in the buffer. The terminator has
    // to be noticed before the bytes behind it are read.
    EXPECT_EQ(getUTF8StringLength(text.data()), 0);
    std::vector<char> six = {'\xFC', '\0'};
    EXPECT_EQ(getUTF8StringLength(six.data()), 0);
}

// --- UTF-8 to UTF-16 / UTF-32 ----------------------------------------------------------

TEST(UTFConvertTest, UTF8ToUTF16ProducesSurrogatePairs) {
    // The ten bytes become five units, since the last character needs two: 0x1F600 - 0x10000 =
    // 0xF600, whose upper ten bits give 0xD800 + 0x3D = 0xD83D and whose lower ten bits give
    // 0xDC00 + 0x200 = 0xDE00.
    std::string src = "A" + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    std::vector<UTF16> dst(8, 0);
    const UTF8* s = u8(src);
    UTF16* t = dst.data();
    EXPECT_EQ(ConvertUTF8toUTF16(&s, s + src.size(), &t, dst.data() + dst.size(), UTF_STRICT), UTF_OK);
    EXPECT_EQ(s, u8(src) + src.size());
    ASSERT_EQ(t - dst.data(), 5);
    EXPECT_EQ(std::u16string(dst.data(), 5), u"A\u00E9\u20AC\U0001F600");
}

TEST(UTFConvertTest, UTF8ToUTF16ReportsEachFailure) {
    struct Case {
        const char* name;
        std::string src;
        size_t room;
        int flags;
        int result;
        size_t sourceStop;  // where the source cursor is left
        size_t written;
    };
    const std::string pair = bytes({0xF0, 0x9F, 0x98, 0x80});
    // F8 can begin no valid sequence, so it is illegal even as the last byte, where E2 82 is
    // merely unfinished. A surrogate pair is written whole or not at all: with two units of room,
    // the letter a takes one and the other stays unused.
    const Case cases[] = {
        {"truncated", "a" + bytes({0xE2, 0x82}), 4, UTF_STRICT, UTF_SOURCE_EXHAUSTED, 1, 1},
        {"illegal", "a" + bytes({0xFF}) + "b", 4, UTF_STRICT, UTF_SOURCE_ILLEGAL, 1, 1},
        {"bad lead at the end", "a" + bytes({0xF8}), 4, UTF_STRICT, UTF_SOURCE_ILLEGAL, 1, 1},
        {"illegal lenient too", "a" + bytes({0xC0, 0x80}), 4, UTF_LENIENT, UTF_SOURCE_ILLEGAL, 1, 1},
        {"no room", "abc", 2, UTF_STRICT, UTF_TARGET_EXHAUSTED, 2, 2},
        {"one unit left for a pair", "a" + pair, 2, UTF_STRICT, UTF_TARGET_EXHAUSTED, 1, 1},
    };
    for (const auto& c : cases) {
        std::vector<UTF16> dst(c.room, 0);
        const UTF8* s = u8(c.src);
        UTF16* t = dst.data();
        EXPECT_EQ(ConvertUTF8toUTF16(&s, s + c.src.size(), &t, dst.data() + dst.size(), c.flags), c.result)
            << c.name;
        EXPECT_EQ(static_cast<size_t>(s - u8(c.src)), c.sourceStop) << c.name;
        EXPECT_EQ(static_cast<size_t>(t - dst.data()), c.written) << c.name;
    }
}

TEST(UTFConvertTest, UTF8ToUTF32) {
    std::string src = "A" + bytes({0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    std::vector<UTF32> dst(4, 0);
    const UTF8* s = u8(src);
    UTF32* t = dst.data();
    EXPECT_EQ(ConvertUTF8toUTF32(&s, s + src.size(), &t, dst.data() + dst.size(), UTF_STRICT), UTF_OK);
    ASSERT_EQ(t - dst.data(), 3);
    EXPECT_EQ(dst[0], U'A');
    EXPECT_EQ(dst[1], U'\u20AC');
    EXPECT_EQ(dst[2], U'\U0001F600');

    // These bytes encode the surrogate 0xD800. Lenient mode refuses them here, although the UTF-16
    // to UTF-8 direction below writes encoded surrogates in that mode.
    std::string bad = bytes({0xED, 0xA0, 0x80});
    s = u8(bad);
    t = dst.data();
    EXPECT_EQ(ConvertUTF8toUTF32(&s, s + bad.size(), &t, dst.data() + dst.size(), UTF_LENIENT),
              UTF_SOURCE_ILLEGAL);
    EXPECT_EQ(s, u8(bad));

    t = dst.data();
    s = u8(src);
    EXPECT_EQ(ConvertUTF8toUTF32(&s, s + src.size(), &t, dst.data() + 1, UTF_STRICT), UTF_TARGET_EXHAUSTED);
    EXPECT_EQ(s, u8(src) + 1);
}

// --- UTF-16 to UTF-8 -------------------------------------------------------------------

struct U16Case {
    const char* name;
    std::u16string src;
    int flags;
    int result;
    std::string out;        // bytes written
    size_t sourceStop;
};

TEST(UTFConvertTest, UTF16ToUTF8Table) {
    // A high surrogate at the very end counts as exhausted in both modes, because its low half
    // could still follow in more input. With b behind it, strict mode calls it illegal, while
    // lenient mode encodes it alone: 0xD83D splits into 0xD, 0x20 and 0x3D, giving ED A0 BD.
    const U16Case cases[] = {
        {"mixed", u"A\u00E9\u20AC\U0001F600", UTF_STRICT, UTF_OK,
         "A" + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), 5},
        {"high last", std::u16string(u"a") + char16_t(0xD83D), UTF_STRICT, UTF_SOURCE_EXHAUSTED, "a", 1},
        {"high last lenient", std::u16string(u"a") + char16_t(0xD83D), UTF_LENIENT, UTF_SOURCE_EXHAUSTED, "a", 1},
        {"unpaired high strict", std::u16string(u"a") + char16_t(0xD83D) + u"b", UTF_STRICT,
         UTF_SOURCE_ILLEGAL, "a", 1},
        {"unpaired high lenient", std::u16string(1, char16_t(0xD83D)) + u"b", UTF_LENIENT, UTF_OK,
         bytes({0xED, 0xA0, 0xBD}) + "b", 2},
        {"lone low strict", std::u16string(1, char16_t(0xDC00)), UTF_STRICT, UTF_SOURCE_ILLEGAL, "", 0},
        {"lone low lenient", std::u16string(1, char16_t(0xDC00)), UTF_LENIENT, UTF_OK,
         bytes({0xED, 0xB0, 0x80}), 1},
    };
    for (const auto& c : cases) {
        std::vector<UTF8> dst(32, 0);
        const UTF16* s = c.src.data();
        UTF8* t = dst.data();
        EXPECT_EQ(ConvertUTF16toUTF8(&s, s + c.src.size(), &t, dst.data() + dst.size(), c.flags), c.result)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst.data()), static_cast<size_t>(t - dst.data())), c.out)
            << c.name;
        EXPECT_EQ(static_cast<size_t>(s - c.src.data()), c.sourceStop) << c.name;
    }
}

TEST(UTFConvertTest, UTF16ToUTF8StopsBeforeACharacterThatDoesNotFit) {
    std::u16string src = u"a\u20AC";
    std::vector<UTF8> dst(3, 0);  // room for "a" and two of the euro sign's three bytes
    const UTF16* s = src.data();
    UTF8* t = dst.data();
    EXPECT_EQ(ConvertUTF16toUTF8(&s, s + src.size(), &t, dst.data() + dst.size(), UTF_STRICT),
              UTF_TARGET_EXHAUSTED);
    EXPECT_EQ(s, src.data() + 1);
    EXPECT_EQ(t, dst.data() + 1);
}

// --- wrappers --------------------------------------------------------------------------

TEST(UTFConvertTest, ConvertUTF8toWideByWidth) {
    std::string src = "h" + bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80});
    const UTF8* error = nullptr;

    // One unit for each source byte is enough at all three widths, as no UTF-8 sequence yields
    // more units than it has bytes. The extra zero ends the text for the string constructors
    // below.
    std::vector<char> narrow(src.size() + 1, 0);
    char* cursor = narrow.data();
    EXPECT_TRUE(llvm::ConvertUTF8toWide(1, src, cursor, error));
    EXPECT_EQ(cursor, narrow.data() + src.size());
    EXPECT_EQ(std::string(narrow.data()), src);

    std::vector<char16_t> wide(src.size() + 1, 0);
    cursor = reinterpret_cast<char*>(wide.data());
    EXPECT_TRUE(llvm::ConvertUTF8toWide(2, src, cursor, error));
    EXPECT_EQ(cursor, reinterpret_cast<char*>(wide.data() + 4));
    EXPECT_EQ(std::u16string(wide.data()), u"h\u00E9\U0001F600");

    std::vector<char32_t> wider(src.size() + 1, 0);
    cursor = reinterpret_cast<char*>(wider.data());
    EXPECT_TRUE(llvm::ConvertUTF8toWide(4, src, cursor, error));
    EXPECT_EQ(cursor, reinterpret_cast<char*>(wider.data() + 3));
    EXPECT_EQ(std::u32string(wider.data()), U"h\u00E9\U0001F600");
}

TEST(UTFConvertTest, ConvertUTF8toWideFailsAtTheOffendingByte) {
    std::string src = "ab" + bytes({0xC0, 0xAF}) + "c";
    for (unsigned width : {1u, 2u, 4u}) {
        std::vector<char32_t> buffer(src.size() + 1, 0);
        char* cursor = reinterpret_cast<char*>(buffer.data());
        char* const start = cursor;
        const UTF8* error = nullptr;
        EXPECT_FALSE(llvm::ConvertUTF8toWide(width, src, cursor, error)) << width;
        // C0 AF is an overlong form of the slash, 0x2F, and starts at offset 2. Width 1 must find
        // it too, although the encoding does not change there.
        EXPECT_EQ(error, u8(src) + 2) << width;
        // Unlike the low-level converters, the wrapper leaves the output cursor at the start even
        // though ab came before the error.
        EXPECT_EQ(cursor, start) << width;
    }
}

TEST(UTFConvertTest, ConvertUTF16ToUTF8StringHandlesByteOrderMarks) {
    std::string out = "unchanged";
    // Empty input succeeds without touching the output, so an old text stays in it.
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"", out));
    EXPECT_EQ(out, "unchanged");

    // A byte-swapped letter A behind a swapped mark.
    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(std::u16string{char16_t(0xFFFE), char16_t(0x4100)}, out));
    // 0xFFFE shows that the units are swapped, so 0x4100 is read as 0x0041. The mark itself does
    // not reach the output, and the former text is replaced.
    EXPECT_EQ(out, "A");

    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(std::u16string{char16_t(0xFEFF), u'h', u'i'}, out));
    EXPECT_EQ(out, "hi");

    EXPECT_TRUE(llvm::convertUTF16ToUTF8String(u"\u4E2D\U0001F600", out));
    EXPECT_EQ(out, bytes({0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}));

    // A lone low surrogate fails the conversion, and the a before it is discarded as well.
    EXPECT_FALSE(llvm::convertUTF16ToUTF8String(std::u16string{u'a', char16_t(0xDC00)}, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
