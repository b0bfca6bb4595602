#pragma once

#include "stage/foundation/math/Vec2.h"
#include "stage/text/TTFConfig.h"

#include <string>
#include <unordered_map>

namespace stage {

class FontAtlas;
class Texture2D;

// Shares font atlases between labels under text keys. The map holds no reference of its
// own: an atlas's reference count is the number of labels using it, and the entry goes
// with the last releaseFontAtlas. Every getter returns an atlas the caller now holds one
// reference to, or null (nothing is cached then).
class FontAtlasCache {
public:
    // The size, in points, distance-field glyphs are rendered at (divided by the content
    // scale factor); labels scale them to their own size.
    static constexpr int DistanceFieldFontSize = 50;

    static FontAtlas* getFontAtlasTTF(const _ttfConfig& config);
    // `imageOffset` in points: where the font's glyphs start within its page image.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    // Character maps: from a description (property list), an image file or a texture.
    // Item sizes in the texture's points; `startCharMap` is the code of the first cell.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // file + "_DYNAMIC_" / "_NEHE_" / "_ASCII_" / "_CUSTOM_" + ("df" when distance field)
    // + size.
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);

    // The cache keys. A character map's grid and first character, and a bitmap font's
    // image offset, are part of the key: atlases that differ in them are not shared.
    static std::string keyForTTF(const _ttfConfig& config);
    static std::string keyForFNT(const std::string& fontFileName, const Vec2& imageOffset);
    static std::string keyForCharMap(const std::string& plistFile);
    static std::string keyForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static std::string keyForCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // False for null or an atlas not in the cache; otherwise drops the entry when this is
    // the last reference and releases the atlas.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Tells every cached atlas to purge (multi-page TrueType atlases are rebuilt by their
    // labels); entries may come and go while the events are delivered.
    static void purgeCachedData();

    // Erases the entry of `atlas` when the caller holds its only reference: a purged atlas
    // whose labels all let it go is then rebuilt, not handed back, when they ask again.
    static void eraseUnusedEntry(FontAtlas* atlas);

    // Has the director purge the font caches (once per process; called when the first
    // font cache comes into use).
    static void installPurgeHooks();

    // The atlas cached under `key`, or null (not retained).
    static FontAtlas* findFontAtlas(const std::string& key);

private:
    static FontAtlas* cached(const std::string& key);
    static void store(const std::string& key, FontAtlas* atlas);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

}  // namespace stage
