#pragma once

#include <string>

namespace stage {

// Which characters a TrueType atlas renders when it is created.
enum class GlyphCollection : int {
    DYNAMIC = 0,  // none up front; each glyph the first time a label needs it
    NEHE = 1,     // Font::_glyphNEHE
    ASCII = 2,    // Font::_glyphASCII
    CUSTOM = 3,   // the font's custom character string
};

// What a label asks of a TrueType font: the key of its atlas and how glyphs are drawn.
// `customGlyphs` is not owned: whoever sets it keeps the text alive while the
// configuration is in use.
struct _ttfConfig {
    std::string fontFilePath;
    int fontSize;
    GlyphCollection glyphs;
    const char* customGlyphs;
    bool distanceFieldEnabled;
    int outlineSize;

    _ttfConfig(const char* filePath = "", int size = 12,
               GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
               const char* customGlyphCollection = nullptr, bool useDistanceField = false,
               int outline = 0)
        : fontFilePath(filePath ? filePath : ""),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
};

using TTFConfig = _ttfConfig;

}  // namespace stage
