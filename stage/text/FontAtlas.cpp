#include "stage/text/FontAtlas.h"

#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/renderer/Texture2D.h"
#include "stage/text/Font.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/FontFreeType.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stage {

const char* FontAtlas::CMD_PURGE_FONTATLAS = "__st_PURGE_FONTATLAS";
const char* FontAtlas::CMD_RESET_FONTATLAS = "__st_RESET_FONTATLAS";

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (!_fontFreeType) return;

    _commonLineHeight = static_cast<float>(_fontFreeType->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    if (_fontFreeType->isDistanceFieldEnabled()) _letterPadding = 2.0f * FontFreeType::DistanceMapSpread;
    _pixelBytes = _fontFreeType->getOutlineSize() > 0 ? 2 : 1;
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight * _pixelBytes;
    _currentPageData = new unsigned char[static_cast<size_t>(_currentPageDataSize)]();
    addEmptyPage();
}

FontAtlas::~FontAtlas() {
    _font->release();
    for (auto& page : _atlasTextures) page.second->release();
    _atlasTextures.clear();
    delete[] _currentPageData;
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    _letterDefinitions[letterDefinition.charCode] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterChar, FontLetterDefinition& outDefinition) const {
    auto it = _letterDefinitions.find(static_cast<unsigned short>(letterChar));
    if (it == _letterDefinitions.end()) {
        outDefinition.isValid = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    texture->retain();
    auto it = _atlasTextures.find(slot);
    if (it != _atlasTextures.end()) {
        it->second->release();
        it->second = texture;
    } else {
        _atlasTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

void FontAtlas::addEmptyPage() {
    auto* texture = new Texture2D();
    const PixelFormat format = _pixelBytes == 2 ? PixelFormat::AI88 : PixelFormat::A8;
    texture->initWithData(_currentPageData, _currentPageDataSize, format, CacheTextureWidth, CacheTextureHeight,
                          Size(CacheTextureWidth, CacheTextureHeight));
    if (_antialiasEnabled) texture->setAntiAliasTexParameters();
    addTexture(texture, _currentPage);
    texture->release();
}

void FontAtlas::uploadRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, CacheTextureHeight);
    if (bottom <= top) return;
    Texture2D* texture = getTexture(_currentPage);
    if (!texture) return;
    const size_t rowBytes = static_cast<size_t>(CacheTextureWidth) * _pixelBytes;
    texture->updateWithData(_currentPageData + static_cast<size_t>(top) * rowBytes, 0, top, CacheTextureWidth,
                            bottom - top);
}

void FontAtlas::startNewPage() {
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _currentRowHeight = 0;
    std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
    _currentPage++;
    addEmptyPage();
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String) {
    if (!_fontFreeType) return false;

    const float scaleFactor = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = _commonLineHeight;
    const int bottom = static_cast<int>(_commonLineHeight - _fontAscender);
    const float padding = _letterPadding;
    int startY = static_cast<int>(_currentPageOrigY);
    // One past the lowest page row written since startY: cells may be taller than a line.
    int dirtyBottom = startY;
    bool added = false;

    for (char16_t letter : utf16String) {
        const auto code = static_cast<unsigned short>(letter);
        if (_letterDefinitions.count(code)) continue;

        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, advance);

        FontLetterDefinition def;
        def.charCode = code;
        def.advance = advance;
        if (bitmap) {
            def.isValid = true;
            def.width = rect.size.width + padding;
            def.height = rect.size.height + padding;
            def.offsetX = rect.origin.x + padding / 2;
            def.offsetY = _fontAscender + rect.origin.y - padding / 2;
            def.bottomClip = static_cast<int>(bottom - (def.height + rect.origin.y + padding / 2));

            // The pixels actually written can exceed the metrics (rendered bitmaps are often
            // a pixel wider), so the cell covers both.
            int cellWidth = std::max(static_cast<int>(std::ceil(def.width)),
                                     static_cast<int>(bitmapWidth) + static_cast<int>(padding));
            int cellHeight = std::max(static_cast<int>(std::ceil(def.height)),
                                      static_cast<int>(bitmapHeight) + static_cast<int>(padding));

            // A cell that does not fit the rest of the row starts a new row below the
            // tallest cell of this one; one wider than a page gets a row of its own.
            if (_currentPageOrigX + cellWidth > CacheTextureWidth && _currentPageOrigX > 0) {
                _currentPageOrigY += std::max(lineHeight, static_cast<float>(_currentRowHeight));
                _currentPageOrigX = 0;
                _currentRowHeight = 0;
            }
            // A row reaching the bottom edge, or a cell reaching past it, moves to a new
            // page.
            if (_currentPageOrigY > 0 && (_currentPageOrigY + lineHeight >= CacheTextureHeight ||
                                          _currentPageOrigY + cellHeight > CacheTextureHeight)) {
                uploadRows(startY, CacheTextureHeight);
                startNewPage();
                startY = 0;
                dirtyBottom = 0;
            }

            const int x = static_cast<int>(_currentPageOrigX);
            const int y = static_cast<int>(_currentPageOrigY);
            // Only a cell wider or taller than a whole page can still reach past its edge:
            // it is cut to the page (its right and bottom part lost), so that the
            // definition never makes a label sample outside the page.
            const int roomWidth = std::max(CacheTextureWidth - x, 0);
            const int roomHeight = std::max(CacheTextureHeight - y, 0);
            if (cellWidth > roomWidth) {
                cellWidth = roomWidth;
                def.width = std::min(def.width, static_cast<float>(roomWidth));
            }
            if (cellHeight > roomHeight) {
                cellHeight = roomHeight;
                def.height = std::min(def.height, static_cast<float>(roomHeight));
                def.bottomClip = static_cast<int>(bottom - (def.height + rect.origin.y + padding / 2));
            }
            _fontFreeType->renderCharAt(_currentPageData, x, y, bitmap, bitmapWidth, bitmapHeight);
            dirtyBottom = std::max(dirtyBottom, std::min(y + cellHeight, CacheTextureHeight));
            _currentRowHeight = std::max(_currentRowHeight, cellHeight);

            def.u = _currentPageOrigX / scaleFactor;
            def.v = _currentPageOrigY / scaleFactor;
            def.width /= scaleFactor;
            def.height /= scaleFactor;
            def.pageIndex = _currentPage;
            _currentPageOrigX += cellWidth + 1;
        } else {
            def.isValid = advance != 0;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[code] = def;
        added = true;
    }

    if (added) {
        const int lineBottom = static_cast<int>(_currentPageOrigY + lineHeight);
        uploadRows(startY, std::max(lineBottom, dirtyBottom));
    }
    return true;
}

void FontAtlas::purgeTexturesAtlas() {
    if (!_fontFreeType || _atlasTextures.size() <= 1) return;
    // The labels release the atlas on the first event: keep it and its font alive until
    // both have been delivered.
    retain();
    Font* font = _font;
    font->retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher) {
        dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
        // The labels' releases left the entry in place (this call holds a reference too):
        // when nobody else holds the atlas, drop it so that the labels get a new one.
        FontAtlasCache::eraseUnusedEntry(this);
        dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    }
    font->release();
    release();
}

}  // namespace stage
