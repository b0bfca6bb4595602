/*
 * Turns each live particle into a textured, coloured square and hands the squares to the renderer.
 * A system either owns its quads, indices and GL buffers, or, while it has a batch node, owns none
 * and writes into its run of slots in the batch's texture atlas; nearly every method branches on
 * _batchNode for this. Per update, updateQuadWithParticle fills colours and corners, then postStep
 * uploads them, and draw queues a command for as many quads as _particleIdx counts. Texture
 * coordinates are written separately, when the texture or the capacity changes. Arrays must exist
 * and be filled before the buffers are set up.
 */
#include "stage/particles/ParticleSystemQuad.h"

#include "stage/foundation/Configuration.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/particles/ParticleBatchNode.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/QuadIndices.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Director.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/foundation/math/MathBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace stage {

namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);

// A colour channel already scaled to 0..255, truncated; out-of-range values saturate
// rather than wrap.
inline GLubyte channelByte(float scaled) {
    // The negated test also catches NaN, which compares false with everything and so becomes 0.
    // Both range checks come before the cast because converting an out-of-range float to int is
    // undefined.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<GLubyte>(static_cast<int>(scaled));
}

// Both entry points are required, not just the one that creates, since setupVBOandVAO deletes any
// earlier vertex array before it makes a new one.
bool usesVertexArrays() {
    return Configuration::getInstance()->supportsShareableVAO() && glExtensions().genVertexArraysOES != nullptr &&
           glExtensions().deleteVertexArraysOES != nullptr;
}

// Allocation does not throw, so a failed one skips init and returns null just as a failed init
// does. The returned object is autoreleased: a caller that wants to keep it must retain it.
template <class T>
T* createInitialised(const std::function<bool(T*)>& init) {
    auto* system = new (std::nothrow) T();
    if (system != nullptr && init(system)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createInitialised<ParticleSystemQuad>([](ParticleSystemQuad* s) { return s->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    return createInitialised<ParticleSystemQuad>([&](ParticleSystemQuad* s) { return s->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::create(ValueMap& dictionary) {
    return createInitialised<ParticleSystemQuad>(
        [&](ParticleSystemQuad* s) { return s->initWithDictionary(dictionary); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createInitialised<ParticleSystemQuad>(
        [&](ParticleSystemQuad* s) { return s->initWithTotalParticles(numberOfParticles); });
}

// A batched system has nothing to release here, because setBatchNode already freed its arrays and
// buffers when it joined the batch.
ParticleSystemQuad::~ParticleSystemQuad() {
    if (_batchNode == nullptr) {
        freeArrays();
        deleteBuffers();
    }
}

// The base class goes first because it sets the counts that allocMemory sizes the arrays by.
// Indices are filled before setupBuffers because the index buffer is uploaded only there, and
// would otherwise hold zeros.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (_batchNode != nullptr) return reinitInBatch(numberOfParticles);
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    if (!allocMemory()) {
        // Nothing of a failed capacity stays allocated.
        std::free(_particles);
        _particles = nullptr;
        _allocatedParticles = 0;
        _totalParticles = 0;
        return false;
    }
    initIndices();
    setupBuffers();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::reinitInBatch(int numberOfParticles) {
    // A batched system keeps no quads of its own; its run of atlas slots follows the new
    // capacity, or shrinks to nothing when the capacity cannot be had.
    ParticleBatchNode* batch = _batchNode;
    // The base initialiser overwrites _totalParticles, and the batch needs the old length of the
    // run to resize it.
    const int oldTotal = _totalParticles;
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        if (_particles != nullptr) return false;  // refused before anything changed
        // With the old records gone there is nothing left to draw, so the run is cut to zero
        // slots.
        batch->resizeChildSlots(this, oldTotal, 0);
        batch->updateAllAtlasIndexes();
        return false;
    }
    if (!batch->resizeChildSlots(this, oldTotal, _totalParticles)) {
        std::free(_particles);
        _particles = nullptr;
        _allocatedParticles = 0;
        _totalParticles = 0;
        batch->resizeChildSlots(this, oldTotal, 0);
        batch->updateAllAtlasIndexes();
        return false;
    }
    batch->updateAllAtlasIndexes();
    // Comes after the atlas indexes are refreshed, since the coordinates are written starting at
    // _atlasIndex.
    updateTexCoords();
    return true;
}

// ---- memory and buffers ----

void ParticleSystemQuad::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

// Lowering the total does not shrink the arrays. With 200 records allocated and a total of 50, the
// capacity is still 200, so the total can later go back up to 200 without reallocating.
int ParticleSystemQuad::quadCapacity() const {
    return std::max(_totalParticles, _allocatedParticles);
}

bool ParticleSystemQuad::allocMemory() {
    freeArrays();
    // One quad per particle record: a later setTotalParticles up to the allocation must
    // find its quads in place.
    const size_t n = static_cast<size_t>(std::max(quadCapacity(), 1));
    // At least one quad is requested even for an empty system, because calloc of zero bytes may
    // return null and would then look like a lack of memory.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(n, kQuadBytes));
    _indices = static_cast<GLushort*>(std::calloc(n * 6, sizeof(GLushort)));
    if (_quads == nullptr || _indices == nullptr) {
        log("ParticleSystemQuad: out of memory for %d quads", _totalParticles);
        // Frees whichever array did succeed, so that the two are either both present or both null.
        freeArrays();
        return false;
    }
    return true;
}

// Each quad has four vertices and a GLushort ends at 65535, so quad 16383 uses the last four
// values, 65532 to 65535, and the next quad would start at 65536, which wraps to 0.
void ParticleSystemQuad::initIndices() {
    // Own indices only mirror the quads (drawing goes through the renderer's buffer), so
    // past 16,384 quads they may wrap.
    if (_indices != nullptr) fillQuadIndices(_indices, quadCapacity());
}

// May be called repeatedly: names are zeroed once deleted, and glDeleteBuffers ignores zeros. The
// binding is also put back to 0, as the deleted vertex array may have been the bound one.
void ParticleSystemQuad::deleteBuffers() {
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_vaoName != 0) {
        if (glExtensions().deleteVertexArraysOES != nullptr) glExtensions().deleteVertexArraysOES(1, &_vaoName);
        _vaoName = 0;
        GL::bindVAO(0);
    }
}

void ParticleSystemQuad::setupBuffers() {
    if (usesVertexArrays())
        setupVBOandVAO();
    else
        setupVBO();
}

// Records the vertex layout and the index buffer in a vertex array. The buffers are created at
// full capacity, so postStep can later overwrite just the front part without reallocating.
void ParticleSystemQuad::setupVBOandVAO() {
    deleteBuffers();
    GL::bindVAO(0);
    glExtensions().genVertexArraysOES(1, &_vaoName);
    GL::bindVAO(_vaoName);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(quadCapacity())), _quads,
                 GL_DYNAMIC_DRAW);
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    // Only x and y are sent, so z takes GL's default of 0. The stride still spans the whole
    // vertex, including the unused z.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    // GL_TRUE makes GL map the bytes 0..255 to 0..1 for the shader.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * static_cast<size_t>(quadCapacity())),
                 _indices, GL_STATIC_DRAW);
    // The vertex array is unbound before the index buffer. The index binding is part of the vertex
    // array's state, so the other order would strip the index buffer from it.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Sets no attribute pointers, because without a vertex array there is no object to remember them.
void ParticleSystemQuad::setupVBO() {
    deleteBuffers();
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(quadCapacity())), _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort) * 6 * static_cast<size_t>(quadCapacity())),
                 _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The names are zeroed rather than deleted. setupBuffers starts by deleting what the fields name,
// and in the new context the same numbers could belong to other objects. A batched system has no
// buffers to rebuild.
void ParticleSystemQuad::listenRendererRecreated(EventCustom*) {
    // The old names died with the context.
    _buffersVBO[0] = _buffersVBO[1] = 0;
    _vaoName = 0;
    if (_batchNode == nullptr) setupBuffers();
}

// ---- per particle ----

V3F_C4B_T2F_Quad* ParticleSystemQuad::quadFor(const sParticle* particle) {
    // In a batch the slot is the start of the run plus the particle's own offset: a run starting
    // at 100 and an atlasIndex of 7 give quad 107. A slot past the atlas's capacity yields null,
    // and the caller then skips the particle.
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        const ssize_t index = static_cast<ssize_t>(_atlasIndex) + particle->atlasIndex;
        if (atlas == nullptr || index >= atlas->getCapacity()) return nullptr;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        return quads != nullptr ? &quads[index] : nullptr;
    }
    // Own quads are packed in the order particles are updated, so the position in the loop picks
    // the quad and the particle's atlasIndex plays no part.
    return _quads != nullptr ? &_quads[_particleIdx] : nullptr;
}

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) {
    V3F_C4B_T2F_Quad* quad = quadFor(particle);
    if (quad == nullptr) return;

    const Color4F& c = particle->color;
    Color4B color;
    // Colour is multiplied by alpha here when the texture's colours are premultiplied. For example
    // (1, 0.5, 0) at alpha 0.5 becomes the bytes 127, 63, 0 with alpha 127.
    if (_opacityModifyRGB) {
        color = Color4B(channelByte(c.r * c.a * 255.0f), channelByte(c.g * c.a * 255.0f),
                        channelByte(c.b * c.a * 255.0f), channelByte(c.a * 255.0f));
    } else {
        color = Color4B(channelByte(c.r * 255.0f), channelByte(c.g * 255.0f), channelByte(c.b * 255.0f),
                        channelByte(c.a * 255.0f));
    }
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0) {
        // Rotation is in degrees clockwise, while the formula below turns anticlockwise with y
        // pointing up, hence the minus sign. At 90 degrees cr is 0 and sr is -1, so the
        // bottom-left corner (-h, -h) moves to (-h, h), the top left.
        const float r = -particle->rotation * MATH_DEG_TO_RAD_FLOAT;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        const float x1 = -h;
        const float y1 = -h;
        const float x2 = h;
        const float y2 = h;
        quad->bl.vertices.x = x1 * cr - y1 * sr + x;
        quad->bl.vertices.y = x1 * sr + y1 * cr + y;
        quad->br.vertices.x = x2 * cr - y1 * sr + x;
        quad->br.vertices.y = x2 * sr + y1 * cr + y;
        quad->tr.vertices.x = x2 * cr - y2 * sr + x;
        quad->tr.vertices.y = x2 * sr + y2 * cr + y;
        quad->tl.vertices.x = x1 * cr - y2 * sr + x;
        quad->tl.vertices.y = x1 * sr + y2 * cr + y;
    } else {
        // The same result as above with a cosine of 1 and a sine of 0, without the trigonometry.
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void ParticleSystemQuad::postStep() {
    // _quads is null while batched, so such a system uploads nothing itself.
    if (_quads == nullptr || _buffersVBO[0] == 0 || _particleIdx <= 0) return;
    // Only the quads this update wrote: the rest of the buffer is never drawn.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * static_cast<size_t>(_particleIdx)), _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Nothing written, or nothing to draw with.
    if (_particleIdx <= 0 || _texture == nullptr || _quads == nullptr || renderer == nullptr ||
        _glProgramState == nullptr)
        return;
    // The command is a member, not a local, because the renderer is given its address and needs it
    // to outlive this call. It also refers to _quads.
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, _quads, _particleIdx, transform,
                      0);
    renderer->addCommand(&_quadCommand);
}

// ---- texture coordinates ----

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& rect) {
    // The rect is in points and the texture size in pixels. At a scale of 2, a 32 by 32 rect at
    // (16, 0) in a 128 by 128 pixel texture becomes 64 by 64 at (32, 0), giving left 0.25, right
    // 0.75, top 0 and bottom 0.5.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);
    float wide = rect.size.width;
    float high = rect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = inPixels.origin.x / wide;
    const float right = left + inPixels.size.width / wide;
    const float topV = inPixels.origin.y / high;
    const float bottomV = topV + inPixels.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    ssize_t start = 0;
    ssize_t end = 0;
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (atlas == nullptr) return;
        quads = atlas->getQuads();
        start = _atlasIndex;
        // Touches only this system's run, and stops at the atlas's capacity so that a run reaching
        // past it cannot write out of bounds.
        end = std::min<ssize_t>(start + _totalParticles, atlas->getCapacity());
    } else {
        quads = _quads;
        end = std::min(_totalParticles, _allocatedParticles);
    }
    if (quads == nullptr) return;
    for (ssize_t i = start; i < end; ++i) {
        // The bottom corners take the larger v because v grows downwards from the image's first
        // row.
        quads[i].bl.texCoords = Tex2F{left, bottomV};
        quads[i].br.texCoords = Tex2F{right, bottomV};
        quads[i].tl.texCoords = Tex2F{left, topV};
        quads[i].tr.texCoords = Tex2F{right, topV};
    }
}

// Maps the whole texture onto each quad. The content size is in points, which
// initTexCoordsWithRect scales back to pixels.
void ParticleSystemQuad::updateTexCoords() {
    if (_texture == nullptr) return;
    initTexCoordsWithRect(Rect(Vec2::ZERO, _texture->getContentSize()));
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    setTextureWithRect(texture, texture != nullptr ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect());
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        ParticleSystem::setTexture(nullptr);
        return;
    }
    // Textures are compared by GL name, so the base setter is skipped when that texture is already
    // in use. The coordinates are rewritten either way, as the rect may differ.
    if (_texture == nullptr || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

// A null frame, a frame without a texture and a texture already in use all leave the system as it
// was.
void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return;
    Texture2D* texture = spriteFrame->getTexture();
    if (texture == nullptr) return;
    if (_texture == nullptr || texture->getName() != _texture->getName()) setTexture(texture);
}

// ---- capacity ----

bool ParticleSystemQuad::growArrays(int tp) {
    // Expects tp above zero, which holds because callers come here only to exceed the current
    // allocation. A failed realloc leaves the old block valid, and _allocatedParticles is raised
    // by the caller only after full success, so it does not overstate any array. The added space
    // is uninitialised until the caller clears it.
    const size_t n = static_cast<size_t>(tp);
    // Each array that did grow is kept, so a later attempt starts from there.
    auto* particles = static_cast<sParticle*>(std::realloc(_particles, n * sizeof(sParticle)));
    if (particles == nullptr) return false;
    _particles = particles;
    if (_batchNode == nullptr) {
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, n * kQuadBytes));
        if (quads == nullptr) return false;
        _quads = quads;
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, n * 6 * sizeof(GLushort)));
        if (indices == nullptr) return false;
        _indices = indices;
    }
    return true;
}

void ParticleSystemQuad::setTotalParticles(int tp) {
    if (tp < 0 || tp > MAX_PARTICLES) {
        log("ParticleSystemQuad: %d particles is out of range (0 to %d)", tp, MAX_PARTICLES);
        return;
    }
    if (_batchNode != nullptr) {
        // The system's run of atlas slots follows its capacity; its live particles go.
        if (tp > _allocatedParticles) {
            if (!growArrays(tp)) {
                log("ParticleSystemQuad: out of memory for %d particles", tp);
                return;
            }
            std::memset(static_cast<void*>(_particles), 0, static_cast<size_t>(tp) * sizeof(sParticle));
            _allocatedParticles = tp;
        }
        if (!_batchNode->resizeChildSlots(this, _totalParticles, tp)) return;
        // Changed only after resizeChildSlots, which needs the old total to know how long the run
        // was.
        _totalParticles = tp;
        _particleCount = 0;
        // Gives each record its own slot in the run, numbered from 0, so no two particles share a
        // quad.
        for (int i = 0; i < tp; ++i) _particles[i].atlasIndex = static_cast<unsigned>(i);
        _batchNode->updateAllAtlasIndexes();
        updateTexCoords();
        resetSystem();
        return;
    }
    // Only growth beyond the allocation touches the arrays. With 100 allocated, a total of 40 just
    // changes the count, while 250 reallocates, clears and uploads again.
    if (tp > _allocatedParticles) {
        if (!growArrays(tp)) {
            log("ParticleSystemQuad: out of memory for %d particles", tp);
            return;
        }
        const size_t n = static_cast<size_t>(tp);
        std::memset(static_cast<void*>(_particles), 0, n * sizeof(sParticle));
        std::memset(static_cast<void*>(_quads), 0, n * kQuadBytes);
        std::memset(static_cast<void*>(_indices), 0, n * 6 * sizeof(GLushort));
        _allocatedParticles = tp;
        _totalParticles = tp;
        _particleCount = 0;  // the cleared records hold no particles
        // Clearing wiped the indices, so they are refilled before setupBuffers uploads them into
        // new buffers of the larger size.
        initIndices();
        setupBuffers();
        updateTexCoords();
    } else {
        _totalParticles = tp;
    }
    resetSystem();
}

// ---- batching ----

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    // Kept because the base call replaces _batchNode, and the old batch's texture is still needed
    // below.
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (batchNode == nullptr) {
        // Self-rendering again: own quads with the batch's texture.
        if (!allocMemory()) return;
        initIndices();
        // Must follow allocMemory, so that the texture coordinates land in the new quads, and
        // precede setupBuffers, so that the first upload includes them.
        setTexture(oldBatch->getTexture());
        setupBuffers();
    } else if (oldBatch == nullptr) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas != nullptr && _quads != nullptr) {
            V3F_C4B_T2F_Quad* target = atlas->getQuads();
            const ssize_t room = atlas->getCapacity() - _atlasIndex;
            // Copies no more than the smallest of the total, the allocation and the slots left
            // after _atlasIndex. The result can be zero or negative when the run starts at or past
            // the end, hence the check before the copy.
            const ssize_t count = std::min<ssize_t>(std::min(_totalParticles, _allocatedParticles), room);
            if (target != nullptr && count > 0)
                std::memcpy(static_cast<void*>(&target[_atlasIndex]), _quads, kQuadBytes * static_cast<size_t>(count));
        }
        // The atlas now holds the quads, and a null _quads is what keeps postStep and draw idle
        // while batched.
        freeArrays();
        deleteBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

}  // namespace stage
