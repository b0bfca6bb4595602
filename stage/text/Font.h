#pragma once

#include "stage/foundation/Ref.h"
#include "stage/text/TTFConfig.h"

#include <string>

namespace stage {

class FontAtlas;

// A source of glyphs for labels: TrueType, bitmap font or character map. Each kind
// builds the font atlas that labels cut their letters from.
class Font : public Ref {
public:
    // The 94 printable ASCII characters in code order, then a space (95 characters).
    static const char* _glyphNEHE;
    // '"', '!', then '#' to '~', U+00A1 to U+00FE, then a space (189 characters, UTF-8).
    static const char* _glyphASCII;

    ~Font() override;

    // A new atlas (reference count 1, owned by the caller), or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // A new array (free with delete[]) of one kerning amount per UTF-16 unit, in pixels:
    // element i moves letter i; element 0 is 0. Null for empty text.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;
    // The characters an atlas renders at creation: the custom string when there is one,
    // else the built-in set of the collection, else null (DYNAMIC).
    virtual const char* getCurrentGlyphCollection() const;
    virtual int getFontMaxHeight() const { return 0; }

    // NEHE and ASCII drop the custom string; DYNAMIC and CUSTOM keep a copy of
    // `customGlyphs` (none when null).
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    GlyphCollection getUsedGlyphs() const { return _usedGlyphs; }

protected:
    Font() = default;

    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    char* _customGlyphs = nullptr;  // owned; the text followed by two zero bytes
};

}  // namespace stage
