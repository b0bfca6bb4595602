/*
 * Turns a layer's grid of GIDs into quads in one texture atlas and keeps the two in step as tiles
 * change. A sorted array of cell indices, x + y * width, runs parallel to the atlas: entry i names
 * the cell drawn by quad i, so a binary search finds a cell's quad and an insertion or removal has
 * to shift both. One shared sprite writes the quads. getTileAt hands a quad to a child sprite
 * tagged with its cell index, whose atlas index must follow those shifts. The order is create,
 * then setupTiles once; after releaseMap the grid is gone.
 */
#include "stage/tilemaps/TMXLayer.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Sprite.h"
#include "stage/tilemaps/TMXLayerInfo.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "stage/tilemaps/TMXTileSprite.h"
#include "stage/tilemaps/TMXTilesetInfo.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace stage {

// Cell indices are not negative, so the difference of two of them cannot overflow.
int compareInts(const void* a, const void* b) {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

// The layer is autoreleased only once init has succeeded, since an object already in the pool must
// not be deleted directly. Deleting null is harmless when the allocation itself failed.
TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer != nullptr && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TMXLayer::~TMXLayer() {
    if (_reusedTile != nullptr) _reusedTile->release();
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (layerInfo == nullptr || mapInfo == nullptr) return false;
    const Size size = layerInfo->_layerSize;
    // A layer whose GIDs were refused has nothing to hold.
    const float estimate = layerInfo->_tiles != nullptr ? size.width * size.height * 0.35f + 1 : 1.0f;
    // Room for about a third of the cells: a 100 x 100 layer starts with 3501 quads. The limit is
    // applied while the value is still a float, so a huge layer is cut down before the conversion
    // to an integer.
    const auto capacity = static_cast<ssize_t>(std::min(estimate, static_cast<float>(TextureAtlas::MAX_WIDE_CAPACITY)));

    Texture2D* texture = nullptr;
    if (tilesetInfo != nullptr) {
        texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (texture == nullptr)
            log("TMXLayer: layer \"%s\" cannot load its tile sheet \"%s\" and draws nothing", layerInfo->_name.c_str(),
                tilesetInfo->_sourceImage.c_str());
    }
    // The batch starts within the 16-bit limit even if the estimate is higher; the larger size is
    // requested only after wide indices are switched on. They are switched on by the cell count,
    // not the estimate, because a sparse layer may be filled later.
    if (!SpriteBatchNode::initWithTexture(texture, std::min(capacity, TextureAtlas::MAX_CAPACITY))) return false;
    // A layer with more cells than 16-bit indices reach still draws in one call, through
    // 32-bit ones where the context has them.
    if (layerInfo->cellCount() > TextureAtlas::MAX_CAPACITY && _textureAtlas->useWideIndices() &&
        capacity > TextureAtlas::MAX_CAPACITY)
        _textureAtlas->resizeCapacity(capacity);

    takeRecords(tilesetInfo, layerInfo, mapInfo);
    _opacity = layerInfo->_opacity;
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    setPosition(offsetInPoints(layerInfo->_offset));
    _atlasIndexArray.clear();
    _atlasIndexArray.reserve(static_cast<size_t>(capacity));
    // Map sizes are in pixels and node sizes in points: 10 cells of 32 pixels at scale factor 2
    // make 160 points.
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    return true;
}

bool TMXLayer::canMakeQuads() const {
    return _tileSet != nullptr && _textureAtlas != nullptr && _textureAtlas->getTexture() != nullptr;
}

// Swapping with an empty vector gives the index array's memory back, which clear() would not. The
// null grid pointer is what later tile operations test.
void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    std::vector<int>().swap(_atlasIndexArray);
}

// Walks the rows from the top, left to right, so cell indices arrive in rising order and plain
// appending keeps the index array sorted. A second call would append every quad again.
void TMXLayer::setupTiles() {
    if (!canMakeQuads()) return;
    Texture2D* texture = _textureAtlas->getTexture();
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    readInternalProperties(this);
    if (_tiles == nullptr) return;
    const int width = static_cast<int>(_layerSize.width), height = static_cast<int>(_layerSize.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t gid = _tiles[x + y * width];
            if (gid != 0) appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

Rect TMXLayer::rectInPoints(uint32_t gid) const {
    Rect rect = _tileSet->getRectForGID(gid);
    const float s = _contentScaleFactor;
    return Rect(rect.origin.x / s, rect.origin.y / s, rect.size.width / s, rect.size.height / s);
}

// Callers need only the quad this sprite writes, so one instance serves them all. Each call
// overwrites the previous tile, so a caller must finish with the result before asking for another.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    if (_reusedTile == nullptr) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect, false);
        if (_reusedTile == nullptr) return nullptr;
        _reusedTile->setBatchNode(this);
        // The new sprite is autoreleased; this reference keeps it alive until the destructor
        // releases it.
        _reusedTile->retain();
    } else {
        // Unbound first, so that its quad is made anew for the new rectangle.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& pos) {
    // The subtraction is done in signed 64 bits so that a GID below the tileset's first one gives
    // a negative number instead of wrapping: GID 3 with first GID 10 gives -7 and is skipped.
    if (gid == 0 || static_cast<int64_t>(gid & kTMXTileGidMask) - _tileSet->_firstGid < 0) return;
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    Sprite* tile = reusedTileWithRect(rectInPoints(gid));
    if (tile == nullptr) return;
    tmx::setupTileSprite(tile, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), _opacity, gid);
    const ssize_t index = static_cast<ssize_t>(_atlasIndexArray.size());
    // The quad count shows whether the atlas really took the quad. Recording a cell without one
    // would put every later array entry out of step with its quad.
    const ssize_t before = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    if (_textureAtlas->getTotalQuads() > before) _atlasIndexArray.push_back(z);
}

void TMXLayer::insertTileForGID(uint32_t gid, const Vec2& pos) {
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    // Stored before the checks, so a tile that cannot be drawn still reads back from the grid,
    // just without a quad.
    _tiles[z] = gid;
    if (!canMakeQuads() || static_cast<int64_t>(gid & kTMXTileGidMask) - _tileSet->_firstGid < 0) return;
    Sprite* tile = reusedTileWithRect(rectInPoints(gid));
    if (tile == nullptr) return;
    tmx::setupTileSprite(tile, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), _opacity, gid);
    const ssize_t index = atlasIndexForNewZ(z);
    const ssize_t before = _textureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    if (_textureAtlas->getTotalQuads() == before) return;
    _atlasIndexArray.insert(_atlasIndexArray.begin() + index, z);
    // Child sprites at or past the new slot now have their quads one place further on. Without
    // this they would write over a neighbour's quad.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= index) sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    }
}

// Rewrites a quad in place. The atlas index must already belong to this cell, so the index array
// needs no change. If no sprite can be had, the grid keeps its old GID and still matches what is
// drawn.
void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& pos, ssize_t atlasIndex) {
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    Sprite* tile = reusedTileWithRect(rectInPoints(gid));
    if (tile == nullptr) return;
    tmx::setupTileSprite(tile, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), _opacity, gid);
    tile->setAtlasIndex(atlasIndex);
    // The shared sprite has just been given another quad's index; marking it dirty makes
    // updateTransform write its vertices there.
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
}

// Needs the array sorted. With {2, 5, 9}, cell 5 gives 1 and cell 6 gives -1.
ssize_t TMXLayer::atlasIndexForExistantZ(int z) const {
    if (_atlasIndexArray.empty()) return -1;
    const void* found = std::bsearch(&z, _atlasIndexArray.data(), _atlasIndexArray.size(), sizeof(int), compareInts);
    return found != nullptr ? static_cast<const int*>(found) - _atlasIndexArray.data() : -1;
}

// The slot that keeps the array sorted: in {2, 5, 9}, cell 7 goes to index 2, giving {2, 5, 7, 9}.
ssize_t TMXLayer::atlasIndexForNewZ(int z) const {
    return std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z) - _atlasIndexArray.begin();
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags) {
    // Cleared first, so a failed lookup also leaves the caller with defined flags.
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(0);
    const int z = tmx::cellIndex(tileCoordinate, _layerSize, _tiles, "getTileGIDAt");
    if (z < 0) return 0;
    const uint32_t tile = _tiles[z];
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(tile & TileFlipAll);
    return tile & kTMXTileGidMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
    const int z = tmx::cellIndex(tileCoordinate, _layerSize, _tiles, "getTileAt");
    if (z < 0) return nullptr;
    const uint32_t gid = _tiles[z] & kTMXTileGidMask;
    if (gid == 0) return nullptr;
    if (auto* tile = static_cast<Sprite*>(getChildByTag(z))) return tile;
    const ssize_t atlasIndex = canMakeQuads() ? atlasIndexForExistantZ(z) : -1;
    if (atlasIndex < 0) {
        log("TMXLayer: getTileAt: cell %d has no quad (its tile is not in the layer's tileset)", z);
        return nullptr;
    }
    Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), rectInPoints(gid), false);
    if (tile == nullptr) return nullptr;
    // Fractions are dropped so the sprite sits exactly on its cell: (2.7, 1.2) becomes (2, 1).
    const Vec2 pos(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y));
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(vertexZAt(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The sprite takes over the quad the cell already has, so the quad count and the index array
    // stay as they are. The tag z is how later calls find this child again.
    addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), z);
    // Joining the batch wrote its colour, with an untransformed quad, into the atlas.
    tile->setDirty(true);
    tile->updateTransform();
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate) {
    setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(0));
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags) {
    const int z = tmx::cellIndex(tileCoordinate, _layerSize, _tiles, "setTileGID");
    if (z < 0) return;
    const Vec2 pos(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y));
    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    // An unchanged tile costs no atlas work.
    if (currentGID == gid && currentFlags == flags) return;
    const uint32_t gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
        return;
    }
    // A tile outside the tileset has no quad to show it.
    const bool drawable = canMakeQuads() && static_cast<int64_t>(gid & kTMXTileGidMask) - _tileSet->_firstGid >= 0;
    // A child sprite controls its cell's quad, so the change goes through the sprite rather than
    // the shared tile.
    if (auto* sprite = static_cast<Sprite*>(getChildByTag(z))) {
        if (drawable) {
            const Rect rect = rectInPoints(gid);
            sprite->setTextureRect(rect, false, rect.size);
            if (flags != 0)
                tmx::setupTileSprite(sprite, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), _opacity,
                                     gidAndFlags);
        }
        _tiles[z] = gidAndFlags;
        return;
    }
    const ssize_t atlasIndex = canMakeQuads() ? atlasIndexForExistantZ(z) : -1;
    if (atlasIndex < 0) {
        insertTileForGID(gidAndFlags, pos);  // the cell had no quad
    } else if (!drawable) {
        // Removal drops the quad and zeroes the cell, so the new GID has to be written after it;
        // the other order would lose it.
        removeTileAt(pos);
        _tiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, pos, atlasIndex);
    }
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
    const int z = tmx::cellIndex(tileCoordinate, _layerSize, _tiles, "removeTileAt");
    if (z < 0 || (_tiles[z] & kTMXTileGidMask) == 0) return;
    const ssize_t atlasIndex = atlasIndexForExistantZ(z);
    _tiles[z] = 0;
    if (atlasIndex < 0) return;  // a cell without a quad
    _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    if (auto* sprite = static_cast<Sprite*>(getChildByTag(z))) {
        // The base version is called on purpose. The array entry is already erased, and this
        // class's override would use the sprite's atlas index to erase another: with {2, 5, 9},
        // removing cell 5 leaves {2, 9}, and index 1 would then clear cell 9 too.
        SpriteBatchNode::removeChild(sprite, true);
        return;
    }
    _textureAtlas->removeQuadAtIndex(atlasIndex);
    // The quads behind the removed one moved down a place, so the sprites controlling them follow.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= atlasIndex) sprite->setAtlasIndex(sprite->getAtlasIndex() - 1);
    }
}

// Refused because the loops here cast each child to Sprite and lookups expect its tag to be a cell
// index. Tile sprites enter through addSpriteWithoutQuad instead.
void TMXLayer::addChild(Node*, int, int) {
    log("TMXLayer: children cannot be added; use getTileAt");
}

void TMXLayer::addChild(Node*, int, const std::string&) {
    log("TMXLayer: children cannot be added; use getTileAt");
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || !_children.contains(child)) return;
    // Read before the base class detaches the sprite. The array turns this index back into a cell:
    // with {2, 5, 9}, index 1 means cell 5. After releaseMap there is no grid to update, and only
    // the sprite is removed.
    const ssize_t atlasIndex = static_cast<Sprite*>(child)->getAtlasIndex();
    if (_tiles != nullptr && atlasIndex >= 0 && atlasIndex < static_cast<ssize_t>(_atlasIndexArray.size())) {
        _tiles[_atlasIndexArray[static_cast<size_t>(atlasIndex)]] = 0;
        _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

// The helpers work in pixels; the division at the end turns their result into points.
Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    Vec2 ret;
    switch (_layerOrientation) {
        case MapOrientationOrthogonal:
            ret = getPositionForOrthoAt(pos);
            break;
        case MapOrientationIsometric:
            ret = getPositionForIsoAt(pos);
            break;
        case MapOrientationHexagonal:
            ret = getPositionForHexAt(pos);
            break;
        default:
            break;
    }
    const float s = Director::getInstance()->getContentScaleFactor();
    return Vec2(ret.x / s, ret.y / s);
}

// Rows count downwards while node y grows upwards, so the row is mirrored. With 10 rows of 32 x 32
// tiles, cell (2, 0) lies at (64, 288) and cell (2, 9) at (64, 0).
Vec2 TMXLayer::getPositionForOrthoAt(const Vec2& pos) const {
    return Vec2(pos.x * _mapTileSize.width, _mapTileSize.height * (_layerSize.height - pos.y - 1));
}

// A step in x moves half a tile right and down, a step in y half a tile left and down. In a 10 x
// 10 layer of 64 x 32 tiles, cell (0, 0) lies at (288, 288), (0, 9) at (0, 144) and (9, 9) at
// (288, 0).
Vec2 TMXLayer::getPositionForIsoAt(const Vec2& pos) const {
    return Vec2(_mapTileSize.width / 2 * (_layerSize.width + pos.x - pos.y - 1),
                _mapTileSize.height / 2 * (_layerSize.height * 2 - pos.x - pos.y - 2));
}

// Columns overlap by a quarter of a tile, and odd ones sit half a tile lower. With 10 rows of 32 x
// 32 tiles, cell (1, 0) lies at (24, 272), where cell (0, 0) has y 288.
Vec2 TMXLayer::getPositionForHexAt(const Vec2& pos) const {
    const float diffY = static_cast<int>(pos.x) % 2 == 1 ? -_mapTileSize.height / 2 : 0.0f;
    return Vec2(pos.x * _mapTileSize.width * 3 / 4, (_layerSize.height - pos.y - 1) * _mapTileSize.height + diffY);
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<TMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                               static_cast<int>(_mapTileSize.height));
}

}  // namespace stage
