/*
 * Builds one textured quad for each map image pixel whose first byte is not zero. Initialisation
 * decodes the image, counts those pixels, sizes the atlas by the count and then fills the quads,
 * in that order. The decoded image stays in memory for later reads and changes until it is
 * released. A table from cell to quad index lets a changed cell rewrite just its own quad.
 */
#include "stage/tilemaps/TileMapAtlas.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/TGAReader.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stage {

namespace {

// The comma keeps cells such as (1, 23) and (12, 3) from sharing a key.
std::string cellKey(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    auto* atlas = new (std::nothrow) TileMapAtlas();
    if (atlas != nullptr && atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight)) {
        atlas->autorelease();
        return atlas;
    }
    // Deleting a partly initialised atlas also frees its map image, through the destructor.
    delete atlas;
    return nullptr;
}

TileMapAtlas::~TileMapAtlas() {
    releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    // The loader returns nothing; success shows only in _TGAInfo, which it leaves null on failure.
    loadTGAfile(mapFile);
    if (_TGAInfo == nullptr) return false;
    // The count must be known before the base class is initialised, because it sets the atlas
    // capacity.
    calculateItemsToRender();
    // A map with more cells than 16-bit indices reach starts within them and grows on
    // 32-bit ones, as the sprite tile layer does.
    const int firstCapacity = static_cast<int>(std::min<ssize_t>(_itemsToRender, TextureAtlas::MAX_CAPACITY));
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, firstCapacity)) return false;
    if (_itemsToRender > firstCapacity) {
        // The tests run left to right and stop at the first failure, so the indices are switched
        // only for a count within the wide limit, and the atlas grows only after that switch.
        if (_itemsToRender > TextureAtlas::MAX_WIDE_CAPACITY || !_textureAtlas->useWideIndices() ||
            !_textureAtlas->resizeCapacity(_itemsToRender)) {
            log("TileMapAtlas: the map \"%s\" has %d cells to draw, more than this context can hold", mapFile.c_str(),
                _itemsToRender);
            return false;
        }
        // The base class was given the smaller first capacity, so the number of quads to draw is
        // raised to the full count.
        setQuadsToDraw(_itemsToRender);
    }
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_TGAInfo->width) * static_cast<float>(_itemWidth),
                        static_cast<float>(_TGAInfo->height) * static_cast<float>(_itemHeight)));
    return true;
}

void TileMapAtlas::loadTGAfile(const std::string& file) {
    // The old image goes first, so a failed load leaves no map rather than the previous one.
    releaseMap();
    sImageTGA* info = tgaLoad(FileUtils::getInstance()->fullPathForFilename(file).c_str());
    if (info == nullptr || info->status != TGA_OK || info->imageData == nullptr) {
        log("TileMapAtlas: cannot decode the map image \"%s\"", file.c_str());
        // The reader can return a record that carries an error status, and that record has to be
        // freed as well.
        if (info != nullptr) tgaDestroy(info);
        return;
    }
    // The red value is read from the first byte of each pixel, which needs colour pixels.
    if (info->pixelDepth != 24 && info->pixelDepth != 32) {
        log("TileMapAtlas: the map image \"%s\" has %d bits per pixel; 24 or 32 are needed", file.c_str(),
            static_cast<int>(info->pixelDepth));
        tgaDestroy(info);
        return;
    }
    _TGAInfo = info;
}

void TileMapAtlas::calculateItemsToRender() {
    _itemsToRender = 0;
    if (_TGAInfo == nullptr) return;
    const int stride = _TGAInfo->pixelDepth / 8;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        for (int y = 0; y < _TGAInfo->height; ++y) {
            const size_t pixel = static_cast<size_t>(x) + static_cast<size_t>(y) * _TGAInfo->width;
            // This test must match the one in updateAtlasValues, or the atlas would be sized for a
            // different number of quads. Pixels are stored row by row: at width 10 and 3 bytes per
            // pixel, cell (2, 1) is pixel 12 and starts at byte 36.
            if (_TGAInfo->imageData[pixel * stride] != 0) ++_itemsToRender;
        }
    }
}

void TileMapAtlas::updateAtlasValues() {
    if (_TGAInfo == nullptr || _textureAtlas == nullptr) return;
    const int stride = _TGAInfo->pixelDepth / 8;
    int total = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        // The bound on total keeps quad indices below the counted number, even if the image has
        // gained non-empty cells since the count.
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const unsigned char* pixel =
                _TGAInfo->imageData + (static_cast<size_t>(x) + static_cast<size_t>(y) * _TGAInfo->width) * stride;
            if (pixel[0] == 0) continue;
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), Color3B(pixel[0], pixel[1], pixel[2]),
                               total);
            // Empty cells take no quad, so an index cannot be worked out from the coordinates;
            // setTile looks it up here.
            _posToAtlasIndex[cellKey(x, y)] = Value(total);
            total++;
        }
    }
}

// Only the red value selects the tile; green and blue do not affect the quad. With 8 items per
// row, red 10 picks column 2 of row 1.
void TileMapAtlas::updateAtlasValueAt(const Vec2& position, const Color3B& value, int index) {
    Texture2D* texture = getTexture();
    if (_textureAtlas == nullptr || texture == nullptr || index < 0 || index >= _textureAtlas->getCapacity()) return;
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    const int r = value.r;
    const int column = _itemsPerRow > 0 ? r % _itemsPerRow : r;
    const int row = _itemsPerRow > 0 ? r / _itemsPerRow : 0;
    const float s = Director::getInstance()->getContentScaleFactor();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const auto iw = static_cast<float>(_itemWidth), ih = static_cast<float>(_itemHeight);
    // Item sizes are multiplied by the content scale factor to match the texture's size in pixels.
    // For a 32-point item, scale 2 and a texture 256 pixels wide, column 2 spans 2 * 64 / 256 =
    // 0.5 to 0.75.
    const float left = column * iw * s / textureWide;
    const float right = left + iw * s / textureWide;
    const float top = row * ih * s / textureHigh;
    const float bottom = top + ih * s / textureHigh;

    V3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);
    const int left0 = x * _itemWidth, bottom0 = y * _itemHeight;
    quad.bl.vertices = Vec3(static_cast<float>(left0), static_cast<float>(bottom0), 0);
    quad.br.vertices = Vec3(static_cast<float>(left0 + _itemWidth), static_cast<float>(bottom0), 0);
    quad.tl.vertices = Vec3(static_cast<float>(left0), static_cast<float>(bottom0 + _itemHeight), 0);
    quad.tr.vertices = Vec3(static_cast<float>(left0 + _itemWidth), static_cast<float>(bottom0 + _itemHeight), 0);
    const Color3B& color = getDisplayedColor();
    const Color4B color4(color.r, color.g, color.b, getDisplayedOpacity());
    // The node's colour and opacity are baked into the vertices, so a later change of either shows
    // only once the quads are written again.
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color4;
    _textureAtlas->updateQuad(&quad, index);
}

unsigned char* TileMapAtlas::pixelAt(const Vec2& position, const char* operation) const {
    if (_TGAInfo == nullptr) {
        log("TileMapAtlas: %s: the map image is released", operation);
        return nullptr;
    }
    // A NaN coordinate fails these comparisons and is rejected before the casts below.
    if (!(position.x >= 0 && position.y >= 0 && position.x < _TGAInfo->width && position.y < _TGAInfo->height)) {
        log("TileMapAtlas: %s: (%g, %g) lies outside the map of %d x %d", operation, position.x, position.y,
            _TGAInfo->width, _TGAInfo->height);
        return nullptr;
    }
    const size_t pixel = static_cast<size_t>(position.x) + static_cast<size_t>(position.y) * _TGAInfo->width;
    // The pointer leads into the decoded image itself, so setTile can write through it; it is
    // valid only until releaseMap.
    return _TGAInfo->imageData + pixel * (_TGAInfo->pixelDepth / 8);
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const unsigned char* pixel = pixelAt(position, "getTileAt");
    // Black may also be a cell's real value, so callers cannot tell it from a failed read.
    return pixel != nullptr ? Color3B(pixel[0], pixel[1], pixel[2]) : Color3B(0, 0, 0);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    unsigned char* pixel = pixelAt(position, "setTile");
    if (pixel == nullptr || pixel[0] == 0) return;  // empty cells have no quad
    if (tile.r == 0) {
        log("TileMapAtlas: setTile: a red value of 0 would empty a cell that keeps its quad");
        return;
    }
    // The image is changed along with the quad, so getTileAt and a later updateAtlasValues see the
    // new tile.
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    auto it = _posToAtlasIndex.find(cellKey(x, y));
    if (it == _posToAtlasIndex.end()) return;
    updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), tile, it->second.asInt());
}

void TileMapAtlas::releaseMap() {
    if (_TGAInfo != nullptr) tgaDestroy(_TGAInfo);
    // Clearing the pointer lets a later call, such as the destructor's, find nothing to free, and
    // it is what the other methods test.
    _TGAInfo = nullptr;
}

}  // namespace stage
