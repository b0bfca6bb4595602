/*
 * Builds a grid whose tiles share no vertices, so one tile can move without pulling its neighbours
 * along. calculateVertexPoints fills the mesh and keeps a copy of the starting positions. After
 * that setTile changes only the live vertices, while getTile reads those and getOriginalTile reads
 * the copy. All three locate a tile through tileOf.
 */
#include "stage/renderer/TiledGrid3D.h"

#include "stage/renderer/GridFactory.h"

namespace stage {

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) { return makeGrid<TiledGrid3D>(gridSize); }

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid<TiledGrid3D>(gridSize, texture, flipped);
}

// Fractions are dropped, so (2.9, 1.2) means column 2, row 1; in a 4 x 3 grid that is tile 2 * 3 +
// 1 = 7, with vertices 28 to 31. The size check also gives -1 while the mesh holds fewer than the
// 32 vertices this tile needs.
long TiledGrid3D::tileOf(const Vec2& pos) const {
    const long w = static_cast<long>(_gridSize.width);
    const long h = static_cast<long>(_gridSize.height);
    const long x = static_cast<long>(pos.x);
    const long y = static_cast<long>(pos.y);
    if (x < 0 || y < 0 || x >= w || y >= h) return -1;
    const long tile = x * h + y;
    return (tile + 1) * 4 <= static_cast<long>(_vertices.size()) ? tile : -1;
}

namespace {
Quad3 quadAt(const std::vector<Vec3>& vertices, long tile) {
    Quad3 quad{};
    if (tile < 0) return quad;
    const size_t k = static_cast<size_t>(tile) * 4;
    quad.bl = vertices[k];
    quad.br = vertices[k + 1];
    quad.tl = vertices[k + 2];
    quad.tr = vertices[k + 3];
    return quad;
}
}  // namespace

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const { return quadAt(_originalVertices, tileOf(pos)); }

Quad3 TiledGrid3D::getTile(const Vec2& pos) const { return quadAt(_vertices, tileOf(pos)); }

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
    const long tile = tileOf(pos);
    if (tile < 0) return;
    const size_t k = static_cast<size_t>(tile) * 4;
    _vertices[k] = coords.bl;
    _vertices[k + 1] = coords.br;
    _vertices[k + 2] = coords.tl;
    _vertices[k + 3] = coords.tr;
}

void TiledGrid3D::blit() { blitMesh(); }

void TiledGrid3D::reuse() { reuseMesh(); }

void TiledGrid3D::calculateVertexPoints() {
    // Emptied first, so that a cell count of zero leaves no vertices from an earlier grid size and
    // tileOf rejects every position.
    resizeMesh(0, 0);
    const int tiles = cellCountFor(4, 0);
    if (tiles == 0) return;
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    resizeMesh(static_cast<size_t>(tiles) * 4, static_cast<size_t>(tiles) * 6);

    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;
            const size_t k = static_cast<size_t>(x * h + y) * 4;
            const Vec3 corners[4] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)};
            for (size_t c = 0; c < 4; ++c) setMeshVertex(k + c, corners[c]);
        }
    }
    for (int tile = 0; tile < tiles; ++tile) {
        // Two triangles per tile that share the edge from bottom-right to top-left: tile 2 has
        // base 8 and indices 8, 9, 10 and 9, 10, 11. Indices are 16 bits wide, so base must stay
        // below 65536.
        const auto base = static_cast<uint16_t>(tile * 4);
        const uint16_t tileIndices[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                         static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                         static_cast<uint16_t>(base + 3)};
        for (int i = 0; i < 6; ++i) _indices[static_cast<size_t>(tile * 6 + i)] = tileIndices[i];
    }
    _originalVertices = _vertices;
}

}  // namespace stage
