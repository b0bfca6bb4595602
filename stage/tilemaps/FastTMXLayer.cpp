/*
 * Draws one tile-map layer from two GPU buffers: vertices with a quad for each tile, and indices
 * that pick the visible ones. draw rebuilds the quads if cells changed, refills the indices if the
 * view or the cells changed, and then queues one command per visible vertex z, which calls onDraw
 * when the renderer executes it. Tiles of equal vertex z share one run in the index buffer;
 * _indicesVertexZOffsets holds where each run starts and _indicesVertexZNumber how many of its
 * tiles are visible. A tile fetched as a sprite leaves the quads: its cell becomes 0 and
 * _spriteContainer keeps the sprite and its GID.
 */
#include "stage/tilemaps/FastTMXLayer.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Sprite.h"
#include "stage/tilemaps/TMXLayerInfo.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "stage/tilemaps/TMXTileSprite.h"
#include "stage/tilemaps/TMXTilesetInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace stage::experimental {

namespace {

// A cell-space bound turned into a loop bound within [low, high] (NaN gives low).
int clampToInt(double value, int low, int high) {
    if (!(value > low)) return low;
    // Both range tests come before the cast, since converting a double that does not fit an int is
    // undefined.
    if (value > high) return high;
    return static_cast<int>(value);
}

// The bounding box of a rectangle mapped through `m`, widened to whole cells.
Rect cellBox(const Rect& rect, const Mat4& m) {
    const Rect mapped = RectApplyTransform(rect, m);
    // A mapped box from 1.2 to 3.2 becomes 1 to 4, so partly covered cells count as whole ones.
    const float x0 = std::floor(mapped.origin.x), y0 = std::floor(mapped.origin.y);
    return Rect(x0, y0, std::ceil(mapped.origin.x + mapped.size.width) - x0,
                std::ceil(mapped.origin.y + mapped.size.height) - y0);
}

}  // namespace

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
    // Balances the retain in initWithTilesetInfo.
    if (_texture != nullptr) _texture->release();
    if (_buffersVBO[0] != 0) glDeleteBuffers(1, &_buffersVBO[0]);
    if (_buffersVBO[1] != 0) glDeleteBuffers(1, &_buffersVBO[1]);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // Only a missing layer or map record fails. Without a tileset or a loadable sheet the layer
    // still initialises and its cells can be read, but draw returns early.
    if (layerInfo == nullptr || mapInfo == nullptr) return false;
    if (tilesetInfo != nullptr) {
        _texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (_texture != nullptr)
            _texture->retain();
        else
            log("TMXLayer: layer \"%s\" cannot load its tile sheet \"%s\" and draws nothing", layerInfo->_name.c_str(),
                tilesetInfo->_sourceImage.c_str());
    }
    takeRecords(tilesetInfo, layerInfo, mapInfo);
    // The width is set only when there are cells behind it; draw and cellAt take a width of 0 as a
    // layer without cells.
    if (_tiles != nullptr && layerInfo->cellCount() > 0) {
        _width = static_cast<int>(_layerSize.width);
        _height = static_cast<int>(_layerSize.height);
    }
    setOpacity(layerInfo->_opacity);
    // The quads wait for the first draw, because updateTotalQuads needs the sheet size that
    // setupTiles takes from the texture.
    _quadsDirty = true;

    const float s = Director::getInstance()->getContentScaleFactor();
    setPosition(offsetInPoints(layerInfo->_offset));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / s, _layerSize.height * _mapTileSize.height / s));

    const float w = _mapTileSize.width / s, h = _mapTileSize.height / s;
    // Row 0 is the top row while node y grows upwards. With 10 rows of height 32, row 0 sits at y
    // 288 and row 9 at 0.
    const float offY = (_layerSize.height - 1) * h;
    switch (_layerOrientation) {
        case MapOrientationOrthogonal:
            _tileToNodeTransform = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
            break;
        case MapOrientationIsometric:
            // Going right in the map moves half a tile right and down, going down a row moves half
            // a tile left and down. On a 10 by 10 map of 64 by 32 tiles at scale factor 1, cell
            // (0,0) lies at (288,288) and cell (1,0) at (320,272).
            _tileToNodeTransform = Mat4(w / 2, -w / 2, 0, (_layerSize.width - 1) * w / 2, -h / 2, -h / 2, 0, offY, 0, 0, 1, 0,
                                        0, 0, 0, 1);
            break;
        case MapOrientationHexagonal:
            // Columns stand 0.866 tile heights apart, and each one sits half a height lower than
            // the column before it.
            _tileToNodeTransform = Mat4(0.8660254f * h, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
            break;
        default:
            _tileToNodeTransform = Mat4::IDENTITY;
            break;
    }
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void TMXLayer::setupTiles() {
    if (_tileSet == nullptr || _texture == nullptr) return;
    _tileSet->_imageSize = _texture->getContentSizeInPixels();
    // Nearest-pixel sampling keeps neighbouring tiles of the sheet from blending into a tile's
    // edges.
    _texture->setAliasTexParameters();
    readInternalProperties(this);
}

int TMXLayer::getVertexZForPos(int x, int y) const {
    return vertexZAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

Vec2 TMXLayer::tileToNode(float x, float y) const {
    const float* m = _tileToNodeTransform.m;  // column-major
    return Vec2(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
}

Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) const {
    return tileToNode(tileCoordinate.x, tileCoordinate.y);
}

// Turns the sheet's pixels into points: at a scale factor of 2, a 64-pixel tile is 32 points wide.
// _tileSet must not be null, which the callers check first.
Rect TMXLayer::rectInPoints(uint32_t gid) const {
    const Rect rect = _tileSet->getRectForGID(gid);
    const float s = Director::getInstance()->getContentScaleFactor();
    return Rect(rect.origin.x / s, rect.origin.y / s, rect.size.width / s, rect.size.height / s);
}

// ---- quads and indices ----

void TMXLayer::updateTotalQuads() {
    const float s = Director::getInstance()->getContentScaleFactor();
    const Size tileSize(_tileSet->_tileSize.width / s, _tileSet->_tileSize.height / s);
    const Size sheet = _tileSet->_imageSize;
    const size_t cells = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    // -1 marks a cell without a quad; updateTiles skips it.
    _tileToQuadIndex.assign(cells, -1);
    // Both arrays are sized for a full layer, so their length depends on the cell count alone and
    // clearing or filling a cell does not force new index storage.
    _totalQuads.assign(cells, V3F_C4B_T2F_Quad());
    _indices.assign(cells * 6, 0);
    _indicesVertexZOffsets.clear();

    const Color4B white(255, 255, 255, 255);
    int quadIndex = 0;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            const int tileIndex = x + y * _width;
            const uint32_t gid = _tiles[tileIndex];
            if (gid == 0) continue;
            // Tiles below the layer's tileset are not in its sheet.
            if (static_cast<int64_t>(gid & kTMXTileGidMask) - _tileSet->_firstGid < 0) continue;
            // Quads are packed in reading order, so a quad's number is not its cell's index: a row
            // of tile, gap, tile gives 0, -1, 1.
            _tileToQuadIndex[static_cast<size_t>(tileIndex)] = quadIndex;
            V3F_C4B_T2F_Quad& quad = _totalQuads[static_cast<size_t>(quadIndex)];
            const Vec2 p = tileToNode(static_cast<float>(x), static_cast<float>(y));
            const auto z = static_cast<float>(getVertexZForPos(x, y));
            // First a plain count of tiles per vertex z; the loop at the end turns the counts into
            // run starts.
            _indicesVertexZOffsets[static_cast<int>(z)]++;

            // A diagonal flip exchanges the tile's axes, so a 32 by 48 tile covers 48 by 32.
            const bool diagonal = (gid & TileFlipDiagonal) != 0;
            const float ex = diagonal ? tileSize.height : tileSize.width;
            const float ey = diagonal ? tileSize.width : tileSize.height;
            // ya is the upper edge and yb the lower one. The corners called tl and tr take the
            // lower edge and get the bottom of the sheet rectangle below, which keeps the picture
            // upright. Flips swap edges here, so the texture coordinates stay the same for every
            // orientation.
            float xa = p.x, xb = p.x + ex, ya = p.y + ey, yb = p.y;
            if ((gid & TileFlipHorizontal) != 0) std::swap(xa, xb);
            if ((gid & TileFlipVertical) != 0) std::swap(ya, yb);
            // Before the other flips, this leaves the picture's upper-left and lower-right corners
            // in place and exchanges the remaining two, which is a mirror along that diagonal.
            if (diagonal) {
                quad.tl.vertices = Vec3(xb, ya, z);
                quad.bl.vertices = Vec3(xa, ya, z);
                quad.tr.vertices = Vec3(xb, yb, z);
                quad.br.vertices = Vec3(xa, yb, z);
            } else {
                quad.tl.vertices = Vec3(xa, yb, z);
                quad.bl.vertices = Vec3(xa, ya, z);
                quad.tr.vertices = Vec3(xb, yb, z);
                quad.br.vertices = Vec3(xb, ya, z);
            }

            const Rect rect = _tileSet->getRectForGID(gid);
            // Texture coordinates are fractions of the sheet: a 32-pixel tile at x 64 in a sheet
            // 256 wide runs from 0.25 to 0.375. An empty sheet size gives 0 instead of a division
            // by zero.
            const float left = sheet.width > 0 ? rect.origin.x / sheet.width : 0.0f;
            const float right = sheet.width > 0 ? left + rect.size.width / sheet.width : 0.0f;
            const float top = sheet.height > 0 ? rect.origin.y / sheet.height : 0.0f;
            const float bottom = sheet.height > 0 ? top + rect.size.height / sheet.height : 0.0f;
            quad.tl.texCoords = Tex2F(left, bottom);
            quad.bl.texCoords = Tex2F(left, top);
            quad.tr.texCoords = Tex2F(right, bottom);
            quad.br.texCoords = Tex2F(right, top);
            quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = white;
            quadIndex++;
        }
    }
    // Counts become offsets: each vertex z starts after all smaller ones.
    int offset = 0;
    // Three tiles at z -2 and five at z 0 turn into the starts 0 and 3.
    for (auto& entry : _indicesVertexZOffsets) {
        const int count = entry.second;
        entry.second = offset;
        offset += count;
    }
    updateVertexBuffer();
    _quadsDirty = false;
}

// Takes the window in the layer's own space, finds the cells it may touch and writes their indices
// to the front of each vertex z's run. On return _indicesVertexZNumber holds the visible count of
// each z that has visible tiles. It relies on the tables of updateTotalQuads being current.
void TMXLayer::updateTiles(const Rect& culledRect) {
    // The transform maps a cell to its lower left corner: the row at the window's top edge
    // lies one below.
    const Rect mapped = RectApplyTransform(culledRect, _tileToNodeTransform.getInversed());
    const double ox = mapped.origin.x, oy = static_cast<double>(mapped.origin.y) + 1;
    const double cellX = std::floor(ox), cellY = std::floor(oy);
    const double cellsWide = std::ceil(ox + mapped.size.width) - cellX;
    const double cellsHigh = std::ceil(oy + mapped.size.height) - cellY;

    const float s = Director::getInstance()->getContentScaleFactor();
    const float tileMax = std::max(_tileSet->_tileSize.width, _tileSet->_tileSize.height) / s;
    const Size mapTile(_mapTileSize.width / s, _mapTileSize.height / s);
    double overX = 0, overY = 0;
    if (_layerOrientation == MapOrientationOrthogonal) {
        // Tiles larger than the grid reach into neighbouring cells, so the range grows by the
        // cells they can overlap: 64-point tiles on a 32-point grid add one more cell on each
        // side, tiles that fit add none.
        overX = std::max(0.0, std::ceil(tileMax / mapTile.width) - 1.0);
        overY = std::max(0.0, std::ceil(tileMax / mapTile.height) - 1.0);
    } else if (_layerOrientation == MapOrientationIsometric) {
        const Rect over = cellBox(Rect(0, 0, std::max(0.0f, tileMax - mapTile.width), std::max(0.0f, tileMax - mapTile.height)),
                                  _tileToNodeTransform.getInversed());
        overX = over.size.width;
        overY = over.size.height;
    }

    // Each counter begins at its run's start, so emit can use it directly as the write position;
    // the last loop subtracts the start again to leave a count.
    _indicesVertexZNumber.clear();
    for (const auto& entry : _indicesVertexZOffsets) _indicesVertexZNumber[entry.first] = entry.second;

    // The ends are exclusive and both bounds are clamped to the layer, so a window wholly outside
    // gives an equal begin and end and the loops do nothing.
    const int yBegin = clampToInt(cellY - overY, 0, _height);
    const int yEnd = clampToInt(cellY + cellsHigh + overY, 0, _height);
    const int xBegin = clampToInt(cellX - overX, 0, _width);
    const int xEnd = clampToInt(cellX + cellsWide + overX, 0, _width);
    GLuint* indices = _indices.data();
    const int* quadIndex = _tileToQuadIndex.data();
    // Writes the two triangles of one quad and moves the counter on. Quad 5 owns vertices 20 to 23
    // and gives 20, 21, 22 and 23, 22, 21. A run has room for every tile of its z, so it cannot
    // spill into the next run as long as each tile uses the z it was counted under.
    auto emit = [indices](int* counter, int quad) {
        GLuint* out = indices + static_cast<size_t>(*counter) * 6;
        ++*counter;
        const auto v = static_cast<GLuint>(quad) * 4;
        out[0] = v;
        out[1] = v + 1;
        out[2] = v + 2;
        out[3] = v + 3;
        out[4] = v + 2;
        out[5] = v + 1;
    };
    if (!_useAutomaticVertexZ) {
        // One vertex z for the whole layer: one counter.
        int* counter = _indicesVertexZNumber.empty() ? nullptr : &_indicesVertexZNumber.begin()->second;
        for (int y = yBegin; y < yEnd && counter != nullptr; ++y) {
            const int* row = quadIndex + static_cast<size_t>(y) * static_cast<size_t>(_width);
            for (int x = xBegin; x < xEnd; ++x)
                if (row[x] >= 0) emit(counter, row[x]);
        }
    } else {
        // Runs of cells share a vertex z: keep the counter of the last one at hand.
        int lastZ = 0;
        int* counter = nullptr;
        for (int y = yBegin; y < yEnd; ++y) {
            const int* row = quadIndex + static_cast<size_t>(y) * static_cast<size_t>(_width);
            for (int x = xBegin; x < xEnd; ++x) {
                if (row[x] < 0) continue;
                // This must give the same z as it did in updateTotalQuads; otherwise the tile
                // would be written to a run that has no place for it.
                const int z = getVertexZForPos(x, y);
                if (counter == nullptr || z != lastZ) {
                    counter = &_indicesVertexZNumber[z];
                    lastZ = z;
                }
                emit(counter, row[x]);
            }
        }
    }
    for (const auto& entry : _indicesVertexZOffsets) {
        auto it = _indicesVertexZNumber.find(entry.first);
        // A run starting at 3 whose counter reached 5 has 2 visible tiles. Runs with none are
        // erased, so draw queues no empty command for them.
        it->second -= entry.second;
        if (it->second == 0) _indicesVertexZNumber.erase(it);
    }
}

void TMXLayer::updateVertexBuffer() {
    GL::bindVAO(0);
    if (_buffersVBO[0] == 0) glGenBuffers(1, &_buffersVBO[0]);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Uploads the whole array. This happens only after cells changed; scrolling touches the index
    // buffer alone.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _totalQuads.size()),
                 _totalQuads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TMXLayer::updateIndexBuffer() {
    // The element binding belongs to the bound vertex array: with another node's array
    // still bound from the last frame, binding here would rewire (and then clear) its indices.
    GL::bindVAO(0);
    if (_buffersVBO[1] == 0) glGenBuffers(1, &_buffersVBO[1]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    // The first upload, or a changed cell count, needs new storage and sends everything.
    if (_indexBufferSize != _indices.size()) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLuint) * _indices.size()), _indices.data(),
                     GL_DYNAMIC_DRAW);
        _indexBufferSize = _indices.size();
    } else {
        // Only the visible triangles changed: upload each vertex z's run, so that a frame
        // costs what is visible, not the whole layer.
        for (const auto& entry : _indicesVertexZNumber) {
            // A run that starts at tile 3 begins at index 18, which is byte 72 with four-byte
            // indices.
            const size_t first = static_cast<size_t>(_indicesVertexZOffsets[entry.first]) * 6;
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(GLuint)),
                            static_cast<GLsizeiptr>(static_cast<size_t>(entry.second) * 6 * sizeof(GLuint)),
                            _indices.data() + first);
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- drawing ----

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // An empty layer (no GIDs, no tileset or no sheet, no tile size) draws nothing.
    if (_tiles == nullptr || _width == 0 || _tileSet == nullptr || _texture == nullptr || renderer == nullptr) return;
    // A zero tile size would leave a transform without an inverse and a division by zero in
    // updateTiles. Written as a negation, the test also turns away NaN.
    if (!(_mapTileSize.width > 0 && _mapTileSize.height > 0)) return;
    // The quads come first, because updateTiles reads the cell-to-quad table and the run starts
    // made there.
    if (_quadsDirty) updateTotalQuads();
    if (flags != 0 || _dirty) {
        const Size& win = Director::getInstance()->getWinSize();
        // The inverse transform brings the window rectangle into the layer's own space, where
        // updateTiles expects it.
        const Rect window = RectApplyTransform(Rect(0, 0, win.width, win.height), transform.getInversed());
        updateTiles(window);
        updateIndexBuffer();
        _dirty = false;
    }
    // The list grows before the loop and never shrinks: the renderer is handed addresses of its
    // elements, and growing it between two addCommand calls could move the commands already
    // queued.
    if (_renderCommands.size() < _indicesVertexZNumber.size()) _renderCommands.resize(_indicesVertexZNumber.size());
    size_t next = 0;
    for (const auto& entry : _indicesVertexZNumber) {
        CustomCommand& command = _renderCommands[next++];
        command.init(static_cast<float>(entry.first));
        const int offset = _indicesVertexZOffsets[entry.first];
        const int count = entry.second;
        // Offset and count are captured by value because the command runs after this loop has
        // ended.
        command.func = [this, offset, count] { onDraw(offset, count); };
        renderer->addCommand(&command);
    }
}

// Draws count tiles starting at tile offset of the index buffer. It sets up the texture, program,
// buffers and attributes itself, since other commands may have run since draw.
void TMXLayer::onDraw(int offset, int count) {
    GL::bindTexture2D(_texture->getName());
    getGLProgramState()->apply(_modelViewTransform);
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE scales the colour bytes from 0 to 255 down to 0 to 1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    // With an index buffer bound, the last argument is a byte offset into it and not an address.
    glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(offset) * 6 * sizeof(GLuint)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count * 4);
    }
}

// ---- tile operations ----

int TMXLayer::cellAt(const Vec2& tileCoordinate, const char* operation) const {
    // A negative result means there is no such cell, and callers stop on it. A layer without cells
    // passes null in place of the tiles.
    return tmx::cellIndex(tileCoordinate, _layerSize, _width > 0 ? _tiles : nullptr, operation);
}

// Cell writes go through here so that the buffers follow: _quadsDirty rebuilds the quads and
// _dirty the indices at the next draw. Writing the value already there costs nothing. The index
// must come from cellAt.
void TMXLayer::setFlag(int index, uint32_t gid) {
    if (_tiles[index] == gid) return;
    _tiles[index] = gid;
    _quadsDirty = true;
    _dirty = true;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags) {
    // Cleared first, so the caller reads no flags even when the coordinate is refused.
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(0);
    const int index = cellAt(tileCoordinate, "getTileGIDAt");
    if (index < 0) return 0;
    uint32_t gid = _tiles[index];
    // A cell whose tile became a sprite holds 0 here, so its GID has to come from the sprite's
    // entry.
    if (gid == 0) {
        auto it = _spriteContainer.find(index);
        if (it != _spriteContainer.end()) gid = it->second.second;
    }
    // One word carries both the tile number and the flip bits; they are handed out separately.
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(gid & TileFlipAll);
    return gid & kTMXTileGidMask;
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
    const int index = cellAt(tileCoordinate, "getTileAt");
    if (index < 0) return nullptr;
    const uint32_t gid = getTileGIDAt(tileCoordinate);
    if (gid == 0) return nullptr;
    auto it = _spriteContainer.find(index);
    // Asking again for the same cell returns the sprite made the first time.
    if (it != _spriteContainer.end()) return it->second.first;
    if (_tileSet == nullptr || _texture == nullptr) {
        log("TMXLayer: getTileAt: layer \"%s\" has no tile sheet", _layerName.c_str());
        return nullptr;
    }
    Sprite* tile = Sprite::createWithTexture(_texture, rectInPoints(gid), false);
    if (tile == nullptr) return nullptr;
    // A fractional coordinate names the cell it lies in: (2.7, 3.2) is cell (2, 3).
    const Vec2 cell(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(cell));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(static_cast<int>(cell.x), static_cast<int>(cell.y))));
    tile->setOpacity(getOpacity());
    // The tag is the cell index, and removeChild finds the entry in _spriteContainer by it, so it
    // must not be changed on the sprite.
    tile->setTag(index);
    addChild(tile, index, index);
    _spriteContainer[index] = std::make_pair(tile, gid);
    // The sprite takes the quad's place.
    setFlag(index, 0);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate) {
    setTileGID(gid, tileCoordinate, static_cast<TMXTileFlags>(0));
}

// The GID is given without flip bits, which come in flags; setting what the cell already holds
// returns early. An empty cell or a tile drawn as a quad is changed in _tiles, while a tile that
// is a sprite has the sprite and its entry updated and its cell stays 0, so it is not drawn twice.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags) {
    const int index = cellAt(tileCoordinate, "setTileGID");
    if (index < 0) return;
    TMXTileFlags currentFlags;
    const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
    if (currentGID == gid && currentFlags == flags) return;
    const uint32_t gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    if (currentGID == 0) {
        setFlag(index, gidAndFlags);
        return;
    }
    auto it = _spriteContainer.find(index);
    if (it == _spriteContainer.end()) {
        setFlag(index, gidAndFlags);
        return;
    }
    Sprite* sprite = it->second.first;
    if (_tileSet != nullptr) {
        const Rect rect = rectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
    }
    reorderChild(sprite, index);
    if (flags != 0) setupTileSprite(sprite, Vec2(std::floor(tileCoordinate.x), std::floor(tileCoordinate.y)), gidAndFlags);
    it->second.second = gidAndFlags;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
    const int index = cellAt(tileCoordinate, "removeTileAt");
    // getTileGIDAt also sees tiles that are sprites, so a cell holding 0 because of its sprite
    // still gets past this test.
    if (index < 0 || getTileGIDAt(tileCoordinate) == 0) return;
    // For a sprite tile the cell is already 0 and this does nothing; the removeChild override then
    // drops the sprite together with its entry.
    setFlag(index, 0);
    auto it = _spriteContainer.find(index);
    if (it != _spriteContainer.end()) removeChild(it->second.first, true);
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (child == nullptr) return;
    auto it = _spriteContainer.find(child->getTag());
    // Comparing the pointer as well keeps an unrelated child with the same tag from erasing a
    // tile's entry. The entry goes before the base call, which may destroy the child.
    if (it != _spriteContainer.end() && it->second.first == child) _spriteContainer.erase(it);
    Node::removeChild(child, cleanup);
}

// pos has to be a whole cell, as its parts are cut to int for the vertex z while the position uses
// them unchanged; setTileGID floors them first.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    if (sprite == nullptr) return;
    tmx::setupTileSprite(sprite, getPositionAt(pos),
                         static_cast<float>(getVertexZForPos(static_cast<int>(pos.x), static_cast<int>(pos.y))),
                         getOpacity(), gid);
}

std::string TMXLayer::getDescription() const {
    return StringUtils::format("<FastTMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                               static_cast<int>(_mapTileSize.height));
}

}  // namespace stage::experimental
