#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stage {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// The grid behind grid effects: a texture the target is drawn into (through a grabber)
// and a mesh that draws the texture back, deformed by the grid actions. The grid node
// brackets its subtree with beforeDraw and afterDraw. This base draws no mesh; Grid3D
// and TiledGrid3D do. Main thread, GL context current.
class GridBase : public Ref {
public:
    // A grid drawn into a zero-filled texture the window's size in pixels, each side
    // rounded up to a power of two; null when that texture cannot be made.
    static GridBase* create(const Size& gridSize);
    // `texture` is retained; flipped: its rows run top down.
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // The most vertices a grid mesh holds: its triangles index them in 16 bits.
    static constexpr double MAX_VERTICES = 65536;

    GridBase() = default;
    ~GridBase() override;
    GridBase(const GridBase&) = delete;
    GridBase& operator=(const GridBase&) = delete;

    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    // Deactivating re-applies the director's projection.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    // Cells across and up.
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
    // One cell, in points.
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // Rebuilds the mesh when the flag changes.
    void setTextureFlipped(bool flipped);
    Texture2D* getTexture() const { return _texture; }

    // Viewport and projection of the window in pixels, identity model-view.
    void set2DProjection();
    // Saves the projection kind, switches to the 2D one and starts capturing.
    void beforeDraw();
    // Stops capturing, restores the projection and draws the capture through the mesh.
    void afterDraw(Node* target);

    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    const std::vector<Vec3>& getVertices() const { return _vertices; }
    const std::vector<Vec2>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

protected:
    // Texture coordinates of a vertex at (x, y) points.
    Vec2 texCoordOf(float x, float y) const;
    // Cells across times cells up, or 0 when the grid size is not positive or the mesh
    // would need more vertices than 16-bit indices reach (logged).
    int cellCountFor(int verticesPerCell, int sharedExtra) const;
    // Empties the mesh and sizes it for `vertexCount` vertices and `indexCount` indices.
    void resizeMesh(size_t vertexCount, size_t indexCount);
    // The blit of both meshes: one indexed draw of the whole mesh from client arrays.
    void blitMesh();
    // The reuse of both meshes: the current vertices become the originals while the
    // reuse count lasts.
    void reuseMesh();
    // The vertex and its texture coordinates at (x, y) points.
    void setMeshVertex(size_t index, const Vec3& position);

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    int _directorProjection = 1;

    // The mesh of the grid kinds: positions, their originals, texture coordinates (one
    // each a vertex) and 16-bit triangle indices.
    std::vector<Vec2> _texCoordinates;
    std::vector<Vec3> _vertices;
    std::vector<Vec3> _originalVertices;
    std::vector<uint16_t> _indices;
};

}  // namespace stage
