#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Node.h"
#include "stage/tilemaps/TMXLayerRecord.h"
#include "stage/tilemaps/TMXTileFlags.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stage {

class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

namespace experimental {

// One TMX layer drawn from its own buffers: every tile quad lives in one static vertex
// buffer, rebuilt only when tiles change; each frame in which the layer moved, only the
// cells inside the window get triangles in the (32-bit) index buffer, drawn with one call
// per distinct vertex z. Coordinates are cells (x, y), rows counted from the top; one
// outside the layer logs and answers 0, null or nothing.
class TMXLayer : public Node, public TMXLayerRecord {
public:
    // Autoreleased. A null tileset, or one whose image does not load, gives a layer that
    // draws nothing.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer() = default;
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Once, after creation.
    void setupTiles();

    // The GID without flag bits; `flags`, when given, receives them.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr);
    // A sprite child that takes the cell's place (made on first request), or null.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The node position of the cell's lower left corner, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    // Positions, turns and mirrors a sprite for a cell and a GID with flags.
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);

    void removeChild(Node* child, bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // "<FastTMXLayer | tag = %d, size = %d,%d>" with the map tile size.
    std::string getDescription() const override;

protected:
    int getVertexZForPos(int x, int y) const;
    Vec2 tileToNode(float x, float y) const;
    void updateTotalQuads();
    // Fills the index array with the triangles of the cells inside `culledRect` (node space).
    void updateTiles(const Rect& culledRect);
    void updateVertexBuffer();
    void updateIndexBuffer();
    void onDraw(int offset, int count);
    // The cell index, or -1 with a log line.
    int cellAt(const Vec2& tileCoordinate, const char* operation) const;
    void setFlag(int index, uint32_t gid);
    Rect rectInPoints(uint32_t gid) const;

    Texture2D* _texture = nullptr;  // retained
    // Tiles turned into sprite children: cell index -> (sprite, GID).
    std::map<int, std::pair<Sprite*, uint32_t>> _spriteContainer;
    GLuint _buffersVBO[2] = {0, 0};
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<V3F_C4B_T2F_Quad> _totalQuads;
    std::vector<GLuint> _indices;
    std::map<int, int> _indicesVertexZOffsets;
    std::unordered_map<int, int> _indicesVertexZNumber;
    // One per vertex z drawn. The renderer holds each queued one by address until the
    // frame renders, and a later visit in the same frame may need more: a deque keeps
    // them in place as it grows.
    std::deque<CustomCommand> _renderCommands;
    bool _dirty = true;
    size_t _indexBufferSize = 0;  // entries the index buffer was last sized for
    int _width = 0;   // whole cells, 0 when the layer has no GIDs
    int _height = 0;
};

}  // namespace experimental
}  // namespace stage
