/*
 * Checks the two built-in character strings of Font and how a chosen GlyphCollection decides which
 * string getCurrentGlyphCollection returns. The first test decodes both strings from UTF-8 and
 * compares them unit by unit. The second walks one font through the collections in turn, so a step
 * starts from the state the step before it left.
 */
#include "stage/foundation/StringUtils.h"
#include "stage/text/Font.h"

#include <gtest/gtest.h>

#include <cstring>

namespace stage {
namespace {

class PlainFont : public Font {
public:
    FontAtlas* createFontAtlas() override { return nullptr; }
    int* getHorizontalKerningForTextUTF16(const std::u16string&, int&) const override { return nullptr; }
};

TEST(FontTest, BuiltInGlyphSets) {
    std::u16string nehe;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphNEHE, nehe));
    ASSERT_EQ(nehe.size(), 95u);
    for (size_t i = 0; i < 94; ++i) EXPECT_EQ(nehe[i], char16_t(0x21 + i));
    EXPECT_EQ(nehe[94], u' ');

    std::u16string ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::_glyphASCII, ascii));
    // The 283 bytes are 94 one-byte characters, 94 two-byte ones from U+00A1 to U+00FE and the
    // closing space: 94 + 188 + 1.
    EXPECT_EQ(std::strlen(Font::_glyphASCII), 283u);
    ASSERT_EQ(ascii.size(), 189u);
    EXPECT_EQ(ascii[0], u'"');
    EXPECT_EQ(ascii[1], u'!');
    for (size_t i = 2; i < 94; ++i) EXPECT_EQ(ascii[i], char16_t(0x23 + i - 2));
    for (size_t i = 94; i < 188; ++i) EXPECT_EQ(ascii[i], char16_t(0xA1 + i - 94));
    EXPECT_EQ(ascii[188], u' ');
}

TEST(FontTest, GlyphCollectionChoosesTheCharacterString) {
    auto* font = new PlainFont();
    EXPECT_EQ(font->getUsedGlyphs(), GlyphCollection::ASCII);
    EXPECT_EQ(font->getCurrentGlyphCollection(), Font::_glyphASCII);

    font->setCurrentGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_EQ(font->getCurrentGlyphCollection(), Font::_glyphNEHE);

    std::string custom = "abc";
    font->setCurrentGlyphCollection(GlyphCollection::CUSTOM, custom.c_str());
    custom = "xyz";  // the font keeps its own copy
    EXPECT_STREQ(font->getCurrentGlyphCollection(), "abc");

    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    EXPECT_EQ(font->getCurrentGlyphCollection(), nullptr);
    // A string passed with DYNAMIC is returned in place of nullptr, and the switch to ASCII below
    // discards it again for the built-in one.
    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC, "dyn");
    EXPECT_STREQ(font->getCurrentGlyphCollection(), "dyn");
    font->setCurrentGlyphCollection(GlyphCollection::ASCII);
    EXPECT_EQ(font->getCurrentGlyphCollection(), Font::_glyphASCII);
    EXPECT_EQ(font->getFontMaxHeight(), 0);
    font->release();
}

}  // namespace
}  // namespace stage
