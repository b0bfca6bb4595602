/*
 * Keeps an array of quads in memory together with its index array, mirrors both in two GL buffers
 * and draws a range of them with a single call. Edits change the memory copy and the count of used
 * quads; the dirty flag then makes a later draw upload vertices again. Indices depend on the
 * capacity and width alone, so they are rebuilt and sent when either changes, not when quads do.
 * Initialisation has to come before drawing, and it settles whether a vertex array object is used;
 * both drawing paths share the same arrays.
 */
#include "stage/renderer/TextureAtlas.h"

#include "stage/foundation/Configuration.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/QuadIndices.h"
#include "stage/renderer/QuadVertexLayout.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stage {

namespace {

using detail::kQuadBytes;

using detail::setQuadAttribPointers;

}  // namespace

// The ceiling follows the index width. With 16-bit indices, 16384 quads of 4 vertices number their
// vertices 0 to 65535, the last value a GLushort holds.
bool TextureAtlas::capacityInRange(ssize_t capacity) const {
    if (capacity >= 0 && capacity <= getMaxCapacity()) return true;
    log("TextureAtlas: capacity %ld is out of range (0 to %ld)", static_cast<long>(capacity),
        static_cast<long>(getMaxCapacity()));
    return false;
}

// Just one of the two index arrays is in use at a time, and _wide says which.
void* TextureAtlas::indexData() const {
    return _wide ? static_cast<void*>(_wideIndices) : static_cast<void*>(_indices);
}

size_t TextureAtlas::indexBytesPerQuad() const {
    return _wide ? 6 * sizeof(GLuint) : 6 * sizeof(GLushort);
}

// (Re)allocates the index array of the current width for `quads` quads; on failure the old
// array is gone too.
bool TextureAtlas::allocateIndices(size_t quads) {
    // At least one quad is requested, since realloc with a size of 0 may free the block and return
    // null, which would look like running out of memory.
    const size_t bytes = std::max<size_t>(quads, 1) * indexBytesPerQuad();
    void* grown = std::realloc(indexData(), bytes);
    if (grown == nullptr) {
        // A failed realloc leaves the old block allocated, so it has to be freed here before the
        // pointers are cleared.
        std::free(indexData());
        _indices = nullptr;
        _wideIndices = nullptr;
        return false;
    }
    if (_wide)
        _wideIndices = static_cast<GLuint*>(grown);
    else
        _indices = static_cast<GLushort*>(grown);
    return true;
}

bool TextureAtlas::useWideIndices() {
    if (_wide) return true;
    if (!Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint")) {
        log("TextureAtlas: the context has no 32-bit indices; keeping 16-bit ones");
        return false;
    }
    // The new array is obtained before the old one is given up, so a failed allocation leaves the
    // atlas usable with 16-bit indices.
    auto* wide = static_cast<GLuint*>(std::calloc(static_cast<size_t>(std::max<ssize_t>(_capacity, 1)) * 6, sizeof(GLuint)));
    if (wide == nullptr) return false;
    std::free(_indices);
    _indices = nullptr;
    _wideIndices = wide;
    _wide = true;
    setupIndices();
    // The buffers keep their names and get new contents, so a vertex array that refers to them
    // stays valid. Before initialisation there are no buffers to fill.
    if (_hasGLObjects) mapBuffers();
    return true;
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas != nullptr && atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    // The destructor copes with a half-initialised atlas: freed pointers are null and GL names are
    // deleted only once _hasGLObjects is set.
    delete atlas;
    return nullptr;
}

TextureAtlas::~TextureAtlas() {
    releaseArrays();
    if (_hasGLObjects) {
        glDeleteBuffers(2, _buffersVBO);
        if (_usesVAO) {
            if (glExtensions().deleteVertexArraysOES != nullptr) glExtensions().deleteVertexArraysOES(1, &_VAOname);
            GL::bindVAO(0);
        }
    }
    if (_texture != nullptr) _texture->release();
}

void TextureAtlas::releaseArrays() {
    std::free(_quads);
    std::free(_indices);
    std::free(_wideIndices);
    _quads = nullptr;
    _indices = nullptr;
    _wideIndices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!capacityInRange(capacity)) return false;
    _totalQuads = 0;
    _capacity = capacity;
    // Retaining first keeps the texture alive when the new and the old one are the same object.
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;

    const bool wide = hasWideIndices();
    releaseArrays();
    const size_t n = static_cast<size_t>(capacity);
    // calloc may return null for zero elements, so a capacity of 0 still allocates one; null then
    // means a real failure. Zeroed quads also have no area, so an unwritten one draws nothing.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(n > 0 ? n : 1, kQuadBytes));
    if (wide)
        _wideIndices = static_cast<GLuint*>(std::calloc(n > 0 ? n * 6 : 1, sizeof(GLuint)));
    else
        _indices = static_cast<GLushort*>(std::calloc(n > 0 ? n * 6 : 1, sizeof(GLushort)));
    if (_quads == nullptr || indexData() == nullptr) {
        releaseArrays();
        if (_texture != nullptr) _texture->release();
        _texture = nullptr;
        _capacity = 0;
        return false;
    }
    setupIndices();
    const GLExtensions& ext = glExtensions();
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && ext.genVertexArraysOES != nullptr &&
               ext.mapBufferOES != nullptr && ext.unmapBufferOES != nullptr;
    if (_usesVAO)
        setupVBOandVAO();
    else
        setupVBO();
    _hasGLObjects = true;
    _dirty = true;
    return true;
}

// The atlas holds one reference to its texture. The new one is retained before the old is
// released, so setting the same texture again cannot destroy it.
void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
}

// The flag is raised when the pointer is handed out, not when it is written through. A caller that
// keeps the pointer across a draw must call setDirty itself after later writes, and a resize may
// move the array.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

std::string TextureAtlas::getDescription() const {
    return StringUtils::format("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

void TextureAtlas::setupIndices() {
    if (_wide)
        fillQuadIndices(_wideIndices, _capacity);
    else
        fillQuadIndices(_indices, _capacity);
}

void TextureAtlas::setupVBOandVAO() {
    const GLExtensions& ext = glExtensions();
    ext.genVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_capacity)), _quads,
                 GL_DYNAMIC_DRAW);
    // Enabled attributes and their pointers are recorded in the bound vertex array, so a draw has
    // only to bind the array to get them back.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setQuadAttribPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytesPerQuad() * static_cast<size_t>(_capacity)),
                 indexData(), GL_STATIC_DRAW);
    // The array must be unbound before the element buffer: the element binding belongs to the
    // vertex array, and binding 0 while it is active would strip it of its indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _uploadedQuads = _capacity;
}

void TextureAtlas::setupVBO() {
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    // Without this, the element buffer bindings below would be written into whichever vertex array
    // is bound at the moment.
    if (_usesVAO) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_capacity)), _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytesPerQuad() * static_cast<size_t>(_capacity)),
                 indexData(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Storage now covers the whole capacity, so a draw of clean quads needs no new upload.
    _uploadedQuads = _capacity;
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    if (quad == nullptr || index < 0 || index >= _capacity) {
        log("TextureAtlas: cannot update quad %ld of %ld", static_cast<long>(index), static_cast<long>(_capacity));
        return;
    }
    // Writing past the used quads extends the count over the gap: index 7 in an atlas with 3 used
    // quads makes it 8, and quads 3 to 6 are drawn with whatever the array holds there.
    _totalQuads = std::max(_totalQuads, index + 1);
    _quads[index] = *quad;
    _dirty = true;
}

bool TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    // No room (a full atlas, or one left empty by a failed resize): refuse.
    if (quad == nullptr || _totalQuads >= _capacity || index < 0 || index > _totalQuads) {
        log("TextureAtlas: cannot insert quad at %ld (%ld of %ld in use)", static_cast<long>(index),
            static_cast<long>(_totalQuads), static_cast<long>(_capacity));
        return false;
    }
    _totalQuads++;
    // With 5 quads and index 2 the count is now 6 and remaining is 6 - 1 - 2 = 3, so quads 2 to 4
    // move to 3 to 5. Inserting at the end moves nothing.
    const ssize_t remaining = _totalQuads - 1 - index;
    if (remaining > 0)
        std::memmove(&_quads[index + 1], &_quads[index], kQuadBytes * static_cast<size_t>(remaining));
    _quads[index] = *quad;
    _dirty = true;
    return true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    const ssize_t remaining = _totalQuads - 1 - index;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + 1], kQuadBytes * static_cast<size_t>(remaining));
    _totalQuads--;
    _dirty = true;
}

// With 10 quads, removing 3 at index 2 leaves 5 behind the gap; quads 5 to 9 move to 2 to 6 and
// the count becomes 7. The order of the others is kept.
void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    const ssize_t remaining = _totalQuads - (index + amount);
    _totalQuads -= amount;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + amount], kQuadBytes * static_cast<size_t>(remaining));
    _dirty = true;
}

// newIndex is where the run starts in the finished order. Moving 2 quads from 1 to 3 in A B C D E
// shifts D E down to 1 and puts B C at 3, giving A D E B C. Moving 2 from 3 to 1 shifts B C up
// instead. Both ranges must lie inside the array. If the temporary copy cannot be allocated,
// nothing moves.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
    if (oldIndex == newIndex || amount <= 0) return;
    // The moved run waits aside while the quads in between close the gap.
    auto* run = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(kQuadBytes * static_cast<size_t>(amount)));
    if (run == nullptr) return;
    std::memcpy(run, &_quads[oldIndex], kQuadBytes * static_cast<size_t>(amount));
    if (newIndex > oldIndex) {
        std::memmove(&_quads[oldIndex], &_quads[oldIndex + amount], kQuadBytes * static_cast<size_t>(newIndex - oldIndex));
    } else {
        std::memmove(&_quads[newIndex + amount], &_quads[newIndex], kQuadBytes * static_cast<size_t>(oldIndex - newIndex));
    }
    std::memcpy(&_quads[newIndex], run, kQuadBytes * static_cast<size_t>(amount));
    std::free(run);
    _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
    const ssize_t amount = _totalQuads - index;
    if (amount <= 0 || index == newIndex) return;
    // The ranges may overlap, hence memmove. newIndex + amount must stay within the capacity; the
    // count of used quads is not changed here.
    std::memmove(&_quads[newIndex], &_quads[index], kQuadBytes * static_cast<size_t>(amount));
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
    if (amount <= 0) return;
    // A zeroed quad has all its corners in one point and so covers no pixels.
    std::memset(static_cast<void*>(&_quads[index]), 0, kQuadBytes * static_cast<size_t>(amount));
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (!capacityInRange(newCapacity)) return false;
    if (newCapacity == _capacity) return true;
    const ssize_t oldCapacity = _capacity;
    // Shrinking drops the quads at the end: 10 used quads in a capacity cut to 6 leave 6.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    const size_t n = static_cast<size_t>(newCapacity);
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, std::max<size_t>(n, 1) * kQuadBytes));
    if (quads != nullptr) _quads = quads;
    const bool indicesGrown = allocateIndices(n);
    // Either array may have been resized while the other failed, so neither is kept; the null
    // _quads and zero capacity make later draws and inserts do nothing.
    if (quads == nullptr || !indicesGrown) {
        releaseArrays();
        _totalQuads = 0;
        _capacity = 0;
        return false;
    }
    if (newCapacity > oldCapacity) {
        // realloc leaves the added part uninitialised, so it is cleared to match what the first
        // allocation gives.
        std::memset(static_cast<void*>(&_quads[oldCapacity]), 0, kQuadBytes * static_cast<size_t>(newCapacity - oldCapacity));
    }
    setupIndices();
    if (_hasGLObjects) mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads <= 0 || start < 0 || _quads == nullptr) return;
    if (start + numberOfQuads > _capacity) {
        // Past the buffers (and past what the indices reach): draw nothing.
        log("TextureAtlas: cannot draw quads %ld to %ld of %ld", static_cast<long>(start),
            static_cast<long>(start + numberOfQuads - 1), static_cast<long>(_capacity));
        return;
    }
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);
    if (_texture != nullptr && _texture->getAlphaTextureName() != 0)
        GL::bindTexture2DN(1, _texture->getAlphaTextureName());

    // With a buffer bound, this argument is a byte offset, not an address. Starting at quad 10
    // gives 10 * 6 * 2 = 120 bytes with 16-bit indices and 240 with 32-bit ones.
    const void* indexOffset = reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * indexBytesPerQuad());
    const GLenum indexType = _wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (_usesVAO) {
        if (_dirty || start + numberOfQuads > _uploadedQuads) {
            // The upload begins at quad 0 even when the draw does not, because the indices count
            // from the start of the buffer. Drawing 5 quads from 10 sends 15, and _uploadedQuads
            // then makes a later draw beyond 15 upload again.
            const size_t bytes = kQuadBytes * static_cast<size_t>(start + numberOfQuads);
            // Fresh storage filled in one call (see Renderer::drawBatchedQuads).
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), _quads, GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _uploadedQuads = start + numberOfQuads;
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(numberOfQuads * 6), indexType, indexOffset);
        // Left bound, the array would take the next element buffer bound outside any array
        // (a mesh made after this draw binds its index buffer, then 0): its next draw would
        // read its indices from address 0.
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kQuadBytes * static_cast<size_t>(start)),
                            static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(numberOfQuads)), &_quads[start]);
            _dirty = false;
        }
        // Without a vertex array nothing remembers the attribute setup, so it is repeated for each
        // draw while the vertex buffer is bound.
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(numberOfQuads * 6), indexType, indexOffset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The statistics are skipped when no renderer is current. They count six vertices a quad, one
    // for each index.
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(numberOfQuads * 6);
    }
}

}  // namespace stage
