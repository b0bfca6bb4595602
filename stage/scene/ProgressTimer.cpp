/*
 * Turns a percentage into a small vertex list and draws the sprite's texture through it. A
 * percentage change rebuilds the list as a triangle fan (radial) or as one or two triangle strips
 * (bar); points are worked out in the unit square and setEntry maps them to the sprite's positions
 * and texture coordinates. Changing the sprite, type or direction frees the list, and nothing is
 * drawn until the percentage changes again. Drawing is deferred: draw queues a command, and onDraw
 * reads the list when that command runs.
 */
#include "stage/scene/ProgressTimer.h"

#include "stage/foundation/Macros.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <new>

namespace stage {

namespace {
// The corners of alpha space in sweep order, two bits a corner.
constexpr int kProgressTextureCoordsCount = 4;
constexpr unsigned char kProgressTextureCoords = 0x4b;
}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer && timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::~ProgressTimer() {
    dropVertexData();
    STAGE_SAFE_RELEASE(_sprite);
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    // The percentage is already 0 on a new timer, so this returns early and builds nothing; the
    // timer has no geometry until its percentage first changes.
    setPercentage(0.0f);
    _vertexData = nullptr;
    _vertexDataCount = 0;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1, 1));
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void ProgressTimer::dropVertexData() {
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

bool ProgressTimer::allocateVertexData(int count) {
    // The old list goes first, so a failed allocation leaves a null pointer with a count of 0,
    // never a count without entries.
    dropVertexData();
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(static_cast<size_t>(count), sizeof(V2F_C4B_T2F)));
    if (_vertexData == nullptr) return false;
    _vertexDataCount = count;
    return true;
}

void ProgressTimer::setPercentage(float percentage) {
    // The comparison uses the value before clamping: 150 on a full timer still rebuilds the list,
    // and the percentage stays at 100.
    if (_percentage == percentage) return;
    _percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (_sprite == sprite) return;
    // The new sprite is retained before the old one is released, in case the old one holds the
    // last reference to it.
    STAGE_SAFE_RETAIN(sprite);
    STAGE_SAFE_RELEASE(_sprite);
    _sprite = sprite;
    setContentSize(_sprite ? _sprite->getContentSize() : Size::ZERO);
    dropVertexData();
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    // A bar list of 4 entries has the same size as a radial list with one corner passed, and
    // updateRadial would then rewrite just its last entry, so the list must not survive a change
    // of type.
    dropVertexData();
    _type = type;
}

// A radial list could keep its size here while its corners run the other way round, so it is
// dropped as well.
void ProgressTimer::setReverseDirection(bool reverse) {
    if (_reverseDirection == reverse) return;
    _reverseDirection = reverse;
    // A list built for the other direction has the wrong size for a bar (4 or 8 entries).
    dropVertexData();
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    _midpoint = Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f));
}

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite) _sprite->setColor(color);
    else Node::setColor(color);
    // The vertex colours are copied out of the sprite's quad, so the sprite has to be changed
    // first.
    updateColor();
}

const Color3B& ProgressTimer::getColor() const { return _sprite ? _sprite->getColor() : Node::getColor(); }

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite) _sprite->setOpacity(opacity);
    else Node::setOpacity(opacity);
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const { return _sprite ? _sprite->getOpacity() : Node::getOpacity(); }

void ProgressTimer::updateColor() {
    if (_sprite == nullptr || _vertexData == nullptr) return;
    // One corner's colour serves the whole list, so a sprite with different colours at its corners
    // shows the top left one throughout.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i) _vertexData[i].colors = color;
}

void ProgressTimer::updateProgress() {
    if (_type == Type::RADIAL) updateRadial();
    else updateBar();
}

// Interpolates between the bottom left (0, 0) and top right (1, 1) corners of the quad. With u
// running from 0.25 to 0.75, an alpha x of 0.5 gives u = 0.5. In a rotated region the point (1, 0)
// is read as (0, 1), while vertexFromAlphaPoint does not swap, because the positions are not
// turned.
Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) return Tex2F(0, 0);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated region runs the texture's axes the other way round.
    if (_sprite->isTextureRectRotated()) std::swap(alpha.x, alpha.y);
    return Tex2F(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) return Vec2::ZERO;
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::boundaryTexCoord(int index) const {
    if (index >= kProgressTextureCoordsCount || index < 0) return Vec2::ZERO;
    // Reads the bit pairs from the high end, giving (0, 1), (0, 0), (1, 0), (1, 1), an
    // anticlockwise walk from the top left. The forward case reads them from the low end: (1, 1),
    // (1, 0), (0, 0), (0, 1), clockwise from the top right.
    if (_reverseDirection)
        return Vec2(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                    static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
    return Vec2(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
}

// Leaves the colour alone; updateColor fills that in for the whole list.
void ProgressTimer::setEntry(int index, const Vec2& alpha) {
    _vertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
    _vertexData[index].vertices = vertexFromAlphaPoint(alpha);
}

void ProgressTimer::updateRadial() {
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.f;
    // Positive angles turn anticlockwise, so the forward sweep uses the remainder: 25% gives 270
    // degrees anticlockwise, which points right, at 3 o'clock.
    const float angle = 2.f * static_cast<float>(M_PI) * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // At 0% and 100% the ray points at 12 o'clock alike, so the edge search could not tell them
    // apart. Empty gives the midpoint and 12 o'clock twice, a fan without area; full passes all
    // four corners and returns to 12 o'clock.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        float min_t = FLT_MAX;
        // Five segments are tested because the top edge counts twice. The number of the segment
        // hit is also the number of corners passed before it: forward at 25% with a centred
        // midpoint, the ray meets the right edge at i = 1, so the fan is midpoint, 12 o'clock,
        // corner (1, 1) and hit (1, 0.5).
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            Vec2 edgePtA = boundaryTexCoord(i % kProgressTextureCoordsCount);
            Vec2 edgePtB = boundaryTexCoord(pIndex);
            // The top edge is split at 12 o'clock: its first half starts the sweep and its
            // second half ends it.
            if (i == 0) edgePtB = edgePtA.lerp(edgePtB, 1 - _midpoint.x);
            else if (i == 4) edgePtA = edgePtA.lerp(edgePtB, 1 - _midpoint.x);

            float s = 0, t = 0;
            if (Vec2::isLineIntersect(edgePtA, edgePtB, _midpoint, percentagePt, &s, &t)) {
                // The intersection treats both arguments as endless lines, so both halves of the
                // top edge report the same t; s tells which half really contains the hit.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) continue;
                // A negative t lies behind the midpoint; among the rest the smallest is the edge
                // the ray reaches first.
                if (t >= 0.f && t < min_t) {
                    min_t = t;
                    index = i;
                }
            }
        }
        hit = _midpoint + ((percentagePt - _midpoint) * min_t);
    }

    // The midpoint, 12 o'clock, every corner passed and the hit point.
    bool sameIndexCount = true;
    if (_vertexDataCount != index + 3) {
        sameIndexCount = false;
        if (!allocateVertexData(index + 3)) return;
    }
    // Freshly allocated entries are zeroed, colours included, so the colour must be filled in
    // after the allocation.
    updateColor();

    // While the sweep stays on one edge the count does not change, and moving the last entry is
    // enough.
    if (!sameIndexCount) {
        setEntry(0, _midpoint);
        setEntry(1, topMid);
        for (int i = 0; i < index; ++i) setEntry(i + 2, boundaryTexCoord(i));
    }
    setEntry(_vertexDataCount - 1, hit);
}

void ProgressTimer::updateBar() {
    if (_sprite == nullptr) return;
    const float alpha = _percentage / 100.0f;
    // Half the bar's size on each axis: a rate of 1 follows the percentage and a rate of 0 keeps
    // the full side. At 40% with rate (1, 0) this is (0.2, 0.5), so a centred bar covers x 0.3 to
    // 0.7 at full height.
    const Vec2 alphaOffset =
        Vec2(1.0f * (1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
             1.0f * (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) * 0.5f;
    Vec2 min = _midpoint - alphaOffset;
    Vec2 max = _midpoint + alphaOffset;

    // Shift the bar back into the unit square, one axis at a time.
    auto shiftInside = [](float& low, float& high) {
        // Moving both ends keeps the length: with the midpoint at x = 0, the range -0.2 to 0.2
        // becomes 0 to 0.4.
        if (low < 0.f) {
            high += -low;
            low = 0.f;
        }
        if (high > 1.f) {
            low -= high - 1.f;
            high = 1.f;
        }
    };
    shiftInside(min.x, max.x);
    shiftInside(min.y, max.y);

    if (!_reverseDirection) {
        if (_vertexData == nullptr || _vertexDataCount != 4) {
            if (!allocateVertexData(4)) return;
        }
        // Strip order: top left, bottom left, top right, bottom right.
        setEntry(0, Vec2(min.x, max.y));
        setEntry(1, Vec2(min.x, min.y));
        setEntry(2, Vec2(max.x, max.y));
        setEntry(3, Vec2(max.x, min.y));
    } else {
        // The bar becomes the gap between two strips, entries 0 to 3 on its left and 4 to 7 on its
        // right. The outer ends stay on the sprite's edges, so they are written just once per
        // allocation.
        if (_vertexData == nullptr || _vertexDataCount != 8) {
            if (!allocateVertexData(8)) return;
            setEntry(0, Vec2(0, 1));
            setEntry(1, Vec2(0, 0));
            setEntry(6, Vec2(1, 1));
            setEntry(7, Vec2(1, 0));
        }
        setEntry(2, Vec2(min.x, max.y));
        setEntry(3, Vec2(min.x, min.y));
        setEntry(4, Vec2(max.x, max.y));
        setEntry(5, Vec2(max.x, min.y));
    }
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData == nullptr || _sprite == nullptr) return;
    _customCommand.init(_globalZOrder);
    // The command is a member and captures this, so the timer must stay alive until the renderer
    // has run it.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    if (renderer) renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    // Checked again because a setter may have dropped the list since draw queued the command.
    if (program == nullptr || _vertexData == nullptr || _sprite == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(_sprite->getTexture() ? _sprite->getTexture()->getName() : 0);

    const auto stride = static_cast<GLsizei>(sizeof(V2F_C4B_T2F));
    // The pointers are addresses inside the vertex list, so no array buffer may be bound here and
    // the list must not be freed before the draw calls below.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, &_vertexData[0].vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, &_vertexData[0].texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &_vertexData[0].colors);

    int batches = 0;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        batches = 1;
    } else if (!_reverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
        batches = 1;
    } else if (_vertexDataCount == 8) {
        // Two separate calls, since a single strip would fill the gap with triangles.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        batches = 2;
    }
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(batches);
        renderer->addDrawnVertices(batches ? _vertexDataCount : 0);
    }
}

}  // namespace stage
