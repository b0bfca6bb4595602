/*
 * Captures drawing into a texture and then draws that texture back through a mesh. beforeDraw
 * saves the director's projection, sets a pixel-sized 2D one and redirects drawing to the
 * grabber's framebuffer; afterDraw undoes this and calls blit. The mesh comes from
 * calculateVertexPoints, which both initialisation and a change of flipping run, using the helpers
 * here for limits, sizes and texture coordinates. Subclasses draw through blitMesh and keep moved
 * vertices through reuseMesh.
 */
#include "stage/renderer/GridBase.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/Utils.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Grabber.h"
#include "stage/renderer/GridFactory.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"

#include <GLES2/gl2.h>

#include <new>
#include <vector>

namespace stage {

namespace {
// The director's stack numbers.
constexpr int kModelView = 0;
constexpr int kProjection = 1;
constexpr int kProjection2D = 0;
}  // namespace

GridBase* GridBase::create(const Size& gridSize) { return makeGrid<GridBase>(gridSize); }

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid<GridBase>(gridSize, texture, flipped);
}

GridBase::~GridBase() {
    STAGE_SAFE_RELEASE(_texture);
    STAGE_SAFE_RELEASE(_grabber);
}

bool GridBase::initWithSize(const Size& gridSize) {
    const Size window = getDirectorLink().winSizeInPixels();
    const int width = stNextPOT(static_cast<int>(window.width));
    const int height = stNextPOT(static_cast<int>(window.height));
    std::vector<unsigned char> zeros;
    try {
        // Four bytes per RGBA8888 pixel, all zero, so the texture starts transparent. Running out
        // of memory becomes a false return instead of an exception.
        zeros.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return false;
    if (!texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), Texture2D::PixelFormat::RGBA8888,
                               width, height, Size(static_cast<float>(width), static_cast<float>(height)))) {
        texture->release();
        return false;
    }
    const bool ok = initWithSize(gridSize, texture, false);
    // The call above took the grid's own reference, so this drops the creating one and leaves the
    // grid as owner.
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retain comes before release so that passing the texture already held can't delete it in
    // between.
    STAGE_SAFE_RETAIN(texture);
    STAGE_SAFE_RELEASE(_texture);
    _texture = texture;
    _isTextureFlipped = flipped;
    if (_texture) {
        const Size size = _texture->getContentSize();
        // The size of one cell in the texture's content units: a width of 480 over 16 columns
        // gives 30. Without a texture the earlier step stays.
        _step = Vec2(size.width / _gridSize.width, size.height / _gridSize.height);
    }
    STAGE_SAFE_RELEASE(_grabber);
    _grabber = new (std::nothrow) Grabber();
    if (_grabber) _grabber->grab(_texture);
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // Comes last because it is virtual and builds from the grid size, step, texture and flip flag
    // set above.
    calculateVertexPoints();
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        const DirectorLink& director = getDirectorLink();
        // Applies the mode the director already has, so its projection is set up again now that
        // the grid is off.
        director.setProjection(director.projection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped == flipped) return;
    _isTextureFlipped = flipped;
    // The flip is baked into the texture coordinates, so the mesh is rebuilt. In Grid3D this also
    // puts moved vertices back on the flat sheet.
    calculateVertexPoints();
}

void GridBase::set2DProjection() {
    const DirectorLink& director = getDirectorLink();
    const Size size = director.winSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    Mat4 orthoMatrix;
    // One unit equals one window pixel, with the origin at the bottom left.
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director.loadMatrix(kProjection, orthoMatrix);
    director.loadMatrix(kModelView, Mat4::IDENTITY);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw() {
    // Must be read before set2DProjection loads its own matrices; afterDraw hands this value back
    // to the director.
    _directorProjection = getDirectorLink().projection();
    set2DProjection();
    if (_grabber) _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node*) {
    // The old framebuffer has to be bound again before blit, or the mesh would be drawn into the
    // very texture it samples.
    if (_grabber) _grabber->afterRender(_texture);
    getDirectorLink().setProjection(_directorProjection);
    if (_texture) GL::bindTexture2D(_texture->getName());
    blit();
}

Vec2 GridBase::texCoordOf(float x, float y) const {
    if (_texture == nullptr) return Vec2::ZERO;
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    // Flipping measures from the top of the content, not of the texture. With content 480 high in
    // a 512 texture, y = 120 gives (480 - 120) / 512 = 0.703 flipped and 120 / 512 = 0.234
    // otherwise.
    const float t = _isTextureFlipped ? (_texture->getContentSizeInPixels().height - y) / height : y / height;
    return Vec2(x / width, t);
}

int GridBase::cellCountFor(int verticesPerCell, int sharedExtra) const {
    // Fractions are dropped first, then the counting is done in double so that a huge grid can't
    // overflow before the limit check.
    const double w = static_cast<int>(_gridSize.width);
    const double h = static_cast<int>(_gridSize.height);
    if (w <= 0 || h <= 0) return 0;
    // Grid3D shares vertices: (w + 1) x (h + 1); tiles have four each.
    const double vertices = sharedExtra ? (w + 1) * (h + 1) : w * h * verticesPerCell;
    // Indices are 16 bits wide. A shared 255 x 255 grid needs 256 x 256 = 65536 vertices and
    // passes; 256 x 255 needs 65792 and is refused.
    if (vertices > MAX_VERTICES) {
        log("GridBase: a grid of %g x %g needs %g vertices, more than 65536\n", w, h, vertices);
        return 0;
    }
    return static_cast<int>(w * h);
}

void GridBase::resizeMesh(size_t vertexCount, size_t indexCount) {
    _texCoordinates.assign(vertexCount, Vec2::ZERO);
    _vertices.assign(vertexCount, Vec3::ZERO);
    // Left empty on purpose of the caller, which copies the vertices here once they are filled in,
    // as Grid3D does.
    _originalVertices.clear();
    _indices.assign(indexCount, 0);
}

// Derives the texture coordinate from the position given now. Later moves of the vertex alone
// don't change it, which is what distorts the picture.
void GridBase::setMeshVertex(size_t index, const Vec3& position) {
    _vertices[index] = position;
    _texCoordinates[index] = texCoordOf(position.x, position.y);
}

void GridBase::blitMesh() {
    const auto indexCount = static_cast<GLsizei>(_indices.size());
    if (_shaderProgram == nullptr || indexCount <= 0) return;
    // Also unbinds any vertex array object, which the pointers into client memory below depend on.
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    // The arrays are read straight from the vectors, so no buffer may be bound to GL_ARRAY_BUFFER
    // or GL_ELEMENT_ARRAY_BUFFER: the addresses would be taken as offsets into it.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates.data());
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, _indices.data());
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts indices, not distinct vertices: one cell adds 6.
        renderer->addDrawnVertices(indexCount);
    }
}

void GridBase::reuseMesh() {
    if (_reuseGrid <= 0) return;
    // Makes the current, moved shape the new original. Each call uses up one request, so
    // _reuseGrid = 2 lets two calls copy and later ones do nothing.
    _originalVertices = _vertices;
    --_reuseGrid;
}

}  // namespace stage
