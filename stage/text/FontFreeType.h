#pragma once

#include "stage/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <string>
#include <vector>

namespace stage {

class Rect;

// A TrueType (or any FreeType-readable) font at one size, read from memory: the file's
// bytes are shared by every font of that file name. Renders single glyphs as plain
// coverage (one byte a pixel), outline plus glyph (two bytes a pixel: outline coverage,
// then glyph coverage) or distance fields, copies them into atlas pages and answers
// kerning. Sizes are in points, metrics in whole pixels.
class FontFreeType : public Font {
public:
    // The margin, in pixels, a distance-field glyph gets on each side.
    static constexpr int DistanceMapSpread = 3;

    // Null when the file cannot be read, is no font, has no Unicode map or rejects the
    // size. Not autoreleased: its one reference passes to the atlas in createFontAtlas.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Closes the FreeType library. While fonts are alive the library stays open until the
    // last of them goes (their faces belong to it).
    static void shutdownFreeType();
    // How many fonts share the cached bytes of `fontName` (0 when none are cached).
    static unsigned int getFontDataReferenceCount(const std::string& fontName);

    // A new atlas holding this font; the glyph collection's characters are rendered at
    // once unless it is DYNAMIC. The font's own reference passes to the atlas.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    // Line height in pixels.
    int getFontMaxHeight() const override;
    // Pixels from the line's top to the baseline.
    virtual int getFontAscender() const;
    // Kerning in pixels of the pair; 0 when either character is missing.
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    // The glyph's coverage, or null for a character without one (then outRect's size and
    // outAdvance are 0) or with nothing to draw (a space keeps its advance). outRect: the
    // glyph's top-left relative to the pen and baseline (y down) and its size; outWidth
    // and outHeight: the bitmap's size in pixels. Outline fonts give two bytes a pixel.
    // The bitmap belongs to the font and is valid until the next call.
    unsigned char* getGlyphBitmap(unsigned short theChar, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);
    // Copies a bitmap from getGlyphBitmap into the page data (512 x 512 pixels of this
    // font's pixel size) at (posX, posY); distance-field fonts write its distance field,
    // (width + 6) x (height + 6). What lies outside the page is clipped.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight) const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // Outline thickness in pixels (the requested size times the content scale factor).
    float getOutlineSize() const { return _outlineSize; }

protected:
    FontFreeType(bool distanceFieldEnabled = false, int outline = 0);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    // The stroked outline's coverage (8-bit, pitch = width) and its grid-fitted box in
    // 26.6 units; null on failure. Valid until the next call.
    unsigned char* getGlyphBitmapWithOutline(unsigned short theChar, FT_BBox& outBox);

    static bool initFreeType();

    static FT_Library _FTlibrary;
    static bool _FTInitialized;

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    std::string _fontName;
    bool _fontDataShared = false;  // this font counts in the file-data cache
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0;
    std::vector<unsigned char> _glyphBuffer;    // the last plain or blended glyph
    std::vector<unsigned char> _outlineBuffer;  // the last stroked outline
};

}  // namespace stage
