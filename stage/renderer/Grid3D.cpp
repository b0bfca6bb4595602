/*
 * Builds a flat sheet of shared vertices over the texture and gives access to them by grid
 * position. calculateVertexPoints fills positions, texture coordinates and indices, then copies
 * the positions as the originals. The accessors go through indexOf, and drawing and reuse are left
 * to the base class.
 */
#include "stage/renderer/Grid3D.h"

#include "stage/renderer/GridFactory.h"

namespace stage {

Grid3D* Grid3D::create(const Size& gridSize) { return makeGrid<Grid3D>(gridSize); }

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid<Grid3D>(gridSize, texture, flipped);
}

// Fractions are cut off towards zero. With a 2 x 3 grid, position (1, 2) gives 1 x 4 + 2 = 6. The
// final size check covers a grid whose mesh was left empty.
long Grid3D::indexOf(const Vec2& pos) const {
    const long w = static_cast<long>(_gridSize.width);
    const long h = static_cast<long>(_gridSize.height);
    const long i = static_cast<long>(pos.x);
    const long j = static_cast<long>(pos.y);
    if (i < 0 || j < 0 || i > w || j > h) return -1;
    const long index = i * (h + 1) + j;
    return index < static_cast<long>(_vertices.size()) ? index : -1;
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
    const long index = indexOf(pos);
    return index < 0 ? Vec3::ZERO : _originalVertices[static_cast<size_t>(index)];
}

Vec3 Grid3D::getVertex(const Vec2& pos) const {
    const long index = indexOf(pos);
    return index < 0 ? Vec3::ZERO : _vertices[static_cast<size_t>(index)];
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    const long index = indexOf(pos);
    if (index >= 0) _vertices[static_cast<size_t>(index)] = vertex;
}

void Grid3D::blit() { blitMesh(); }

void Grid3D::reuse() { reuseMesh(); }

void Grid3D::calculateVertexPoints() {
    resizeMesh(0, 0);
    // Zero cells leaves the mesh empty, and blitMesh then draws nothing.
    const int cells = cellCountFor(4, 1);
    if (cells == 0) return;
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    const size_t count = static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
    resizeMesh(count, static_cast<size_t>(cells) * 6);

    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const float x1 = x * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y;
            const float y2 = y1 + _step.y;
            // Fits 16 bits because cellCountFor allows at most 65536 vertices, making 65535 the
            // highest index.
            const auto a = static_cast<uint16_t>(x * (h + 1) + y);
            const auto b = static_cast<uint16_t>((x + 1) * (h + 1) + y);
            const auto c = static_cast<uint16_t>((x + 1) * (h + 1) + (y + 1));
            const auto d = static_cast<uint16_t>(x * (h + 1) + (y + 1));
            // Two triangles sharing the b-d diagonal, both counter-clockwise in the sheet's flat
            // state.
            const uint16_t cellIndices[6] = {a, b, d, b, c, d};
            // Cells are laid out row by row, unlike the vertices, which run column by column: with
            // w = 3, cell (1, 2) starts at (2 x 3 + 1) x 6 = 42.
            for (int k = 0; k < 6; ++k) _indices[static_cast<size_t>((y * w + x) * 6 + k)] = cellIndices[k];

            const uint16_t corners[4] = {a, b, c, d};
            const Vec3 positions[4] = {Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x2, y2, 0), Vec3(x1, y2, 0)};
            // Neighbouring cells write their common corners again, and the last one written stays.
            for (int k = 0; k < 4; ++k) setMeshVertex(corners[k], positions[k]);
        }
    }
    _originalVertices = _vertices;
}

}  // namespace stage
