/*
 * Shares font atlases between users by mapping a key string, built from everything that tells one
 * atlas from another, to the live atlas. Each getter builds the key, returns the cached atlas with
 * one more reference, or else makes a font, lets it create the atlas and stores that. The map
 * holds plain pointers and no reference of its own, so an atlas lives as long as its users. They
 * must therefore give it back through releaseFontAtlas, which removes the entry before the last
 * reference goes. Purging asks the cached atlases to have their labels fetch rebuilt ones.
 */
#include "stage/text/FontAtlasCache.h"

#include "stage/scene/Director.h"
#include "stage/foundation/StringUtils.h"
#include "stage/renderer/Texture2D.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontCharMap.h"
#include "stage/text/FontFNT.h"
#include "stage/text/FontFreeType.h"

#include <vector>

namespace stage {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

namespace {

const char* kCustomSuffix = "_CUSTOM_0";

void purgeFontCachedData() {
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
}

void purgeFontCaches() {
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
}

}  // namespace

// Called from every cached lookup; the static flag makes sure the director gets the two hooks only
// once.
void FontAtlasCache::installPurgeHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Director::addPurgeHooks(purgeFontCachedData, purgeFontCaches);
}

// The size comes last, after an optional "df": "a.ttf" at size 24 gives "a.ttf_DYNAMIC_24", or
// "a.ttf_DYNAMIC_df24" with a distance field.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    switch (theGlyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField) name += "df";
    return name + std::to_string(size);
}

namespace {

// Distance fields are used only without an outline.
bool usesDistanceField(const _ttfConfig& config) { return config.distanceFieldEnabled && config.outlineSize < 1; }

// With a distance field the requested size is ignored, so labels of different sizes share one
// atlas of the same font file. The fixed size is divided by the scale factor and truncated.
int atlasFontSize(const _ttfConfig& config) {
    if (!usesDistanceField(config)) return config.fontSize;
    return static_cast<int>(FontAtlasCache::DistanceFieldFontSize / Director::getInstance()->getContentScaleFactor());
}

}  // namespace

// The outline size is part of the key because it changes the rendered glyphs: size 24 without
// outline gives "a.ttf_DYNAMIC_24_outline_0".
std::string FontAtlasCache::keyForTTF(const _ttfConfig& config) {
    // The collection always enters as DYNAMIC: atlases grow on demand whatever was asked.
    return generateFontName(config.fontFilePath, atlasFontSize(config), GlyphCollection::DYNAMIC,
                            usesDistanceField(config)) +
           "_outline_" + std::to_string(config.outlineSize);
}

std::string FontAtlasCache::keyForFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    std::string key = fontFileName + kCustomSuffix;
    // A zero offset adds nothing, so it shares the key of the plain font; an offset of (2, 3)
    // appends "_offset_2_3".
    if (!imageOffset.equals(Vec2::ZERO)) key += StringUtils::format("_offset_%g_%g", imageOffset.x, imageOffset.y);
    return key;
}

std::string FontAtlasCache::keyForCharMap(const std::string& plistFile) { return plistFile + kCustomSuffix; }

// The cell size and first character belong to the key since the same image can be cut into
// different grids: "digits.png", 16, 32, 48 gives "digits.png_16_32_48_CUSTOM_0".
std::string FontAtlasCache::keyForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap) {
    return StringUtils::format("%s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight, startCharMap) +
           kCustomSuffix;
}

// A texture is identified by its numeric name, as it comes without a file path; null counts as
// name 0.
std::string FontAtlasCache::keyForCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    const unsigned int name = texture ? texture->getName() : 0;
    return StringUtils::format("name:%u_%d_%d_%d", name, itemWidth, itemHeight, startCharMap) + kCustomSuffix;
}

// Uses find rather than the index operator, which would insert a null entry for an unknown key.
// The result is not retained.
FontAtlas* FontAtlasCache::findFontAtlas(const std::string& key) {
    auto it = _atlasMap.find(key);
    return it == _atlasMap.end() ? nullptr : it->second;
}

// The reference taken here belongs to the caller, just as a newly created atlas comes with one, so
// both outcomes of a getter are given back in the same way.
FontAtlas* FontAtlasCache::cached(const std::string& key) {
    installPurgeHooks();
    FontAtlas* atlas = findFontAtlas(key);
    if (atlas) atlas->retain();
    return atlas;
}

void FontAtlasCache::store(const std::string& key, FontAtlas* atlas) {
    // A failed creation is not remembered, so the next request for the key tries again. The map
    // takes no reference.
    if (atlas) _atlasMap[key] = atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig& config) {
    const std::string key = keyForTTF(config);
    // A hit returns before config.glyphs and config.customGlyphs are read; they matter only to the
    // request that creates the atlas.
    if (FontAtlas* atlas = cached(key)) return atlas;

    // Size and distance-field flag come from the same helpers as the key, so the font made always
    // matches the key it is stored under. Change them together.
    FontFreeType* font = FontFreeType::create(config.fontFilePath, atlasFontSize(config), config.glyphs,
                                              config.customGlyphs, usesDistanceField(config), config.outlineSize);
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    store(key, atlas);
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    const std::string key = keyForFNT(fontFileName, imageOffset);
    if (FontAtlas* atlas = cached(key)) return atlas;

    FontFNT* font = FontFNT::create(fontFileName, imageOffset);
    if (!font) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    store(key, atlas);
    return atlas;
}

namespace {

// The atlas of a font just made (null stays null), stored under `key`.
FontAtlas* atlasOf(Font* font) { return font ? font->createFontAtlas() : nullptr; }

}  // namespace

// The key is just the list's name, so a hit does not read the file again.
FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    const std::string key = keyForCharMap(plistFile);
    if (FontAtlas* atlas = cached(key)) return atlas;
    FontAtlas* atlas = atlasOf(FontCharMap::create(plistFile));
    store(key, atlas);
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    const std::string key = keyForCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = cached(key)) return atlas;
    FontAtlas* atlas = atlasOf(FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
    store(key, atlas);
    return atlas;
}

// The key must be built from the same four arguments as the font, or a later request could receive
// an atlas cut to another grid.
FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    const std::string key = keyForCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = cached(key)) return atlas;
    FontAtlas* atlas = atlasOf(FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
    store(key, atlas);
    return atlas;
}

// Searches by pointer, as the caller has no key. With two holders the first call only lowers the
// count to 1; the second finds 1, erases the entry and then releases the atlas for good. An atlas
// that is not in the map is left untouched and gives false.
bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second != atlas) continue;
        // Erased before the release: that release destroys the atlas, and the map would otherwise
        // keep a dangling pointer.
        if (atlas->getReferenceCount() == 1) _atlasMap.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

// Only drops the entry and releases nothing. FontAtlas::purgeTexturesAtlas calls it while holding
// a reference itself, so a count of 1 means that no label is left; a higher count keeps the entry
// for its remaining users.
void FontAtlasCache::eraseUnusedEntry(FontAtlas* atlas) {
    if (!atlas || atlas->getReferenceCount() != 1) return;
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second == atlas) {
            _atlasMap.erase(it);
            return;
        }
    }
}

void FontAtlasCache::purgeCachedData() {
    // Labels release and fetch atlases while the events are delivered: walk a snapshot of
    // the keys and purge only atlases still cached.
    std::vector<std::pair<std::string, FontAtlas*>> snapshot(_atlasMap.begin(), _atlasMap.end());
    for (const auto& entry : snapshot) {
        // Purging one atlas can destroy another in the snapshot, so the stored pointer is only
        // compared with the map's current one, and followed once they match.
        if (findFontAtlas(entry.first) == entry.second) entry.second->purgeTexturesAtlas();
    }
}

}  // namespace stage
