#pragma once

#include "stage/foundation/Ref.h"
#include "stage/text/FontLetterDefinition.h"

#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace stage {

class Font;
class FontFreeType;
class Texture2D;

// The glyph pages of one font at one size and the letter definitions that say where each
// glyph lies. Bitmap-font and character-map atlases are complete when made; a TrueType
// atlas renders glyphs on demand into the CPU copy of its current 512 x 512 page (A8, or
// AI88 for outline fonts) and uploads the rows it touched.
class FontAtlas : public Ref {
public:
    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;
    // Custom events posted to the labels of a multi-page TrueType atlas being purged
    // (user data: the atlas): drop it, then fetch a rebuilt one.
    static const char* CMD_PURGE_FONTATLAS;
    static const char* CMD_RESET_FONTATLAS;

    // Retains the font. A TrueType font gets its first (empty) page here.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // Stores or replaces the definition under its code unit.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    // False (and outDefinition.isValid false) when the unit has no definition.
    bool getLetterDefinitionForChar(char16_t letterChar, FontLetterDefinition& outDefinition) const;
    // Renders the glyphs of `utf16String` that have no definition yet (TrueType only;
    // false for other fonts).
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }
    // Retains the texture and stores it as page `slot`.
    void addTexture(Texture2D* texture, int slot);
    // Null for a page that does not exist.
    Texture2D* getTexture(int slot) const;

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    Font* getFont() const { return _font; }

    // Multi-page TrueType atlases tell their labels to drop the atlas and fetch a rebuilt
    // one; other atlases are left alone.
    void purgeTexturesAtlas();

    // The page being filled and its CPU copy (TrueType only; null otherwise):
    // CacheTextureWidth x CacheTextureHeight pixels of 1 byte (2 for outline fonts), rows
    // top first.
    int getCurrentPage() const { return _currentPage; }
    const unsigned char* getCurrentPageData() const { return _currentPageData; }
    int getCurrentPageDataSize() const { return _currentPageDataSize; }
    float getLetterPadding() const { return _letterPadding; }

private:
    // A zeroed page texture of the atlas's format under the next page number.
    void addEmptyPage();
    void uploadRows(int top, int bottom);
    void startNewPage();

    std::unordered_map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<unsigned short, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;  // the font when it is a TrueType font

    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0;
    float _currentPageOrigY = 0;
    // The tallest cell of the current row, in pixels: the next row starts below it.
    int _currentRowHeight = 0;
    float _letterPadding = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _pixelBytes = 1;
};

}  // namespace stage
