#pragma once

#include "stage/foundation/Value.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/tilemaps/TMXLayerRecord.h"
#include "stage/tilemaps/TMXTileFlags.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// The search comparison of the atlas index array: *a - *b.
int compareInts(const void* a, const void* b);

// One TMX layer drawn as a sprite batch: a quad per non-empty cell, written once at set-up
// and afterwards only where tiles change, all drawn in one call. Tiles can be read,
// replaced, removed and turned into sprite children. Coordinates are cells (x, y) with
// rows counted from the top; one outside the layer, or any tile operation after
// releaseMap, logs and answers 0, null or nothing.
class TMXLayer : public SpriteBatchNode, public TMXLayerRecord {
public:
    // Autoreleased; null when the batch cannot be made. A null tileset, or one whose image
    // does not load, gives a layer that draws nothing.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer() = default;
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Makes the quads of all non-empty cells; once, after creation.
    void setupTiles();
    // Frees the GIDs; the quads stay and are still drawn, no tile can be read or changed.
    void releaseMap();

    // The GID without flag bits; `flags`, when given, receives them.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    // The sprite that controls the cell's quad (made on first request), or null.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The node position of the cell's lower left corner, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);

    // "<TMXLayer | tag = %d, size = %d,%d>" with the map tile size.
    std::string getDescription() const override;

    // Children cannot be added: tile sprites enter through getTileAt.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Removes a tile sprite and its tile.
    void removeChild(Node* child, bool cleanup) override;

    // Cell indices of the quads, in atlas order.
    const std::vector<int>& getAtlasIndexArray() const { return _atlasIndexArray; }

protected:
    Vec2 getPositionForIsoAt(const Vec2& pos) const;
    Vec2 getPositionForOrthoAt(const Vec2& pos) const;
    Vec2 getPositionForHexAt(const Vec2& pos) const;
    // Whether quads can be made (a tileset and its texture).
    bool canMakeQuads() const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void appendTileForGID(uint32_t gid, const Vec2& pos);
    void insertTileForGID(uint32_t gid, const Vec2& pos);
    void updateTileForGID(uint32_t gid, const Vec2& pos, ssize_t atlasIndex);
    // The atlas index of a cell's quad, or -1.
    ssize_t atlasIndexForExistantZ(int z) const;
    ssize_t atlasIndexForNewZ(int z) const;
    Rect rectInPoints(uint32_t gid) const;

    uint8_t _opacity = 0;
    Sprite* _reusedTile = nullptr;  // retained
    std::vector<int> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
};

}  // namespace stage
