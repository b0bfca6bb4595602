#pragma once

#include "stage/foundation/math/Vec2.h"
#include "stage/text/Font.h"

#include <string>

namespace stage {

class BMFontConfiguration;

// A bitmap font: a description file (text or binary form) and its page image, made into
// a single-page atlas.
class FontFNT : public Font {
public:
    // Autoreleased; null when the description or its page image cannot be loaded.
    // `imageOffset` in points: where the glyphs start within the page image.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Releases every cached configuration (fonts keep the ones they hold).
    static void purgeCachedData();

    // Null (with the atlas released) when the configuration has no characters or no line
    // height, or the page image cannot be loaded.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    // The amount stored for the pair, in pixels; 0 when there is none.
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }
    // In points.
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;  // retained
    Vec2 _imageOffset;
};

}  // namespace stage
