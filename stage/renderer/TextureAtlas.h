#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <string>

namespace stage {

class Texture2D;

// Quads of one texture with a matching index array and GL buffers, drawn with one call.
// Quads are in the owner's space. Main thread only.
class TextureAtlas : public Ref {
public:
    // Every vertex number of a full atlas must fit 16-bit indices.
    static constexpr ssize_t MAX_CAPACITY = 16384;
    // The ceiling of an atlas with 32-bit indices (a layer of 16 M cells).
    static constexpr ssize_t MAX_WIDE_CAPACITY = 16 * 1024 * 1024;

    // Autoreleased, or null on failure.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // False (with a log line) for a negative capacity or one above MAX_CAPACITY, and when
    // memory runs out.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    // Switches to 32-bit indices, which lift the capacity ceiling to MAX_WIDE_CAPACITY, when
    // the context can draw with them (GL_OES_element_index_uint); false, with 16-bit indices
    // kept, when it cannot or memory runs out. Atlases stay 16-bit unless asked.
    bool useWideIndices();
    bool hasWideIndices() const { return _wide; }
    ssize_t getMaxCapacity() const { return hasWideIndices() ? MAX_WIDE_CAPACITY : MAX_CAPACITY; }

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // For the caller to modify; marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();
    // The 16-bit indices; null once the atlas uses 32-bit ones.
    const GLushort* getIndices() const { return _indices; }
    // The 32-bit indices, or null.
    const GLuint* getWideIndices() const { return _wideIndices; }
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // An index outside the capacity is refused with a log line.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // False (with a log line) when the atlas is full or the index lies past the used quads.
    bool insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Index and amount bounds below are the caller's to keep.
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    void increaseTotalQuadsWith(ssize_t amount) { _totalQuads += amount; }
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves the quads from index to the end so that they start at newIndex.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);

    // False for a capacity out of range (nothing changes) or when memory runs out (the
    // atlas is then empty with capacity 0).
    bool resizeCapacity(ssize_t newCapacity);

    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    virtual std::string getDescription() const;

private:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();
    void releaseArrays();
    bool capacityInRange(ssize_t capacity) const;
    bool allocateIndices(size_t quads);
    void* indexData() const;
    size_t indexBytesPerQuad() const;

    GLushort* _indices = nullptr;
    GLuint* _wideIndices = nullptr;
    bool _wide = false;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    ssize_t _uploadedQuads = 0;
    bool _usesVAO = false;
    bool _hasGLObjects = false;
};

}  // namespace stage
