/*
 * Records the path of a moving head as a list of ageing points and draws them as one textured
 * triangle strip. setPosition() just stores the head; the scheduled update() ages and compacts the
 * points, adds the head if it moved far enough and extends the vertex, colour and texture arrays.
 * draw() queues a command, and onDraw() later hands those arrays to OpenGL. All arrays are sized
 * once in initWithFade() and share the point index, two vertices to a point.
 */
#include "stage/scene/MotionStreak.h"

#include "stage/scene/Director.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Vertex.h"

#include <cmath>
#include <new>

namespace stage {

namespace {
// Room for one point a frame at 60 frames a second during the fade; more than this many
// points (about five hours of fade) is refused.
constexpr double kMaxPointsAllowed = 1 << 20;
}  // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    auto* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, stroke, color, texture)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    Texture2D* texture = nullptr;
    if (TextureCache* cache = Director::getInstance()->getTextureCache()) texture = cache->addImage(path);
    return create(fade, minSeg, stroke, color, texture);
}

MotionStreak::~MotionStreak() { STAGE_SAFE_RELEASE(_texture); }

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    // Checked in double before the conversion to int below, which a huge fade would overflow. The
    // negated comparisons also refuse NaN. A fade of 0.5 s gives 30 + 2 = 32 points.
    const double points = static_cast<double>(fade) * 60.0 + 2.0;
    if (!(fade > 0.0f) || !(points <= kMaxPointsAllowed)) {
        log("MotionStreak: fade time %g s is not usable\n", static_cast<double>(fade));
        return false;
    }
    if (!Node::init()) return false;
    // Qualified, because the override in this class would move the head and mark the start as set.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    // Stored squared, so update() can compare squared distances without a root. With stroke 10 and
    // minSeg -1 this is 2 and then 4, and getMinSegment() returns 4.
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    // Life lost per second: a fade of 0.5 s gives 2, so a point that starts at 1 is gone after
    // half a second.
    _fadeDelta = 1.0f / fade;
    _maxPoints = static_cast<unsigned int>(static_cast<int>(fade * 60.0f) + 2);
    _nuPoints = 0;
    _previousNuPoints = 0;
    _pointState.assign(_maxPoints, 0.0f);
    _pointVertexes.assign(_maxPoints, Vec2::ZERO);
    _vertices.assign(_maxPoints * 2, Vec2::ZERO);
    _texCoords.assign(_maxPoints * 2, Tex2F());
    _colorPointer.assign(_maxPoints * 8, 0);

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void MotionStreak::getPosition(float* x, float* y) const {
    if (x) *x = _positionR.x;
    if (y) *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) { setPosition(Vec2(x, _positionR.y)); }

void MotionStreak::setPositionY(float y) { setPosition(Vec2(_positionR.x, y)); }

void MotionStreak::tintWithColor(const Color3B& colors) {
    setColor(colors);
    // setColor() alone affects points recorded later. Each recorded point has two vertices of four
    // bytes, and the alpha byte is left to update().
    for (unsigned int i = 0; i < _nuPoints * 2; i++) {
        _colorPointer[i * 4] = colors.r;
        _colorPointer[i * 4 + 1] = colors.g;
        _colorPointer[i * 4 + 2] = colors.b;
    }
}

void MotionStreak::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    STAGE_SAFE_RETAIN(texture);
    STAGE_SAFE_RELEASE(_texture);
    _texture = texture;
}

void MotionStreak::reset() { _nuPoints = 0; }

void MotionStreak::update(float delta) {
    // Nothing is recorded until a position has been set, so no ribbon stretches from the origin to
    // the first real place.
    if (!_startingPositionInitialized) return;
    delta *= _fadeDelta;

    // Age the points; move the living ones down over the faded ones.
    unsigned int mov = 0;
    for (unsigned int i = 0; i < _nuPoints; i++) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0) {
            mov++;
            continue;
        }
        // With 5 points of which the first 2 have faded, mov is 2 and points 2, 3 and 4 move to 0,
        // 1 and 2. Going upwards, a slot is overwritten only after it has been read.
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            for (unsigned int c = 0; c < 3; ++c) {
                _colorPointer[newIdx * 8 + c] = _colorPointer[i * 8 + c];
                _colorPointer[newIdx * 8 + 4 + c] = _colorPointer[i * 8 + 4 + c];
            }
        }
        const auto alpha = static_cast<uint8_t>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= mov;

    bool appendNewPoint = true;
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        // _minSeg is a square: with 4, the head must be at least 2 units from the newest point
        // and, by the second test, about 2.83 from the one before it. A head that turns straight
        // back thus adds no point close to the earlier one.
        const bool a1 = (_pointVertexes[_nuPoints - 1] - _positionR).lengthSquared() < _minSeg;
        const bool a2 = _nuPoints == 1 ? false : (_pointVertexes[_nuPoints - 2] - _positionR).lengthSquared() < (_minSeg * 2.0f);
        if (a1 || a2) appendNewPoint = false;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        const unsigned int offset = _nuPoints * 8;
        const Color3B& color = _displayedColor;
        const uint8_t rgba[4] = {color.r, color.g, color.b, 255};
        for (unsigned int c = 0; c < 4; ++c) {
            _colorPointer[offset + c] = rgba[c];
            _colorPointer[offset + 4 + c] = rgba[c];
        }
        // Fast mode computes the vertices of the new point alone, whose index is still _nuPoints
        // here. The second point is the exception: a direction needs two points, so both are built
        // then.
        if (_nuPoints > 0 && _fastMode) {
            if (_nuPoints > 1) stVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), _nuPoints, 1);
            else stVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, 2);
        }
        _nuPoints++;
    }

    if (!_fastMode) stVertexLineToPolygon(_pointVertexes.data(), _stroke, _vertices.data(), 0, _nuPoints);

    // The coordinates depend on the count alone, so moving points leaves them valid. Four points
    // get v = 0, 0.25, 0.5 and 0.75, oldest first.
    if (_nuPoints && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; i++) {
            _texCoords[i * 2] = Tex2F(0, texDelta * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1, texDelta * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1 || _texture == nullptr) return;
    _customCommand.init(_globalZOrder);
    // Runs later, when the renderer executes the command, so the transform is captured by value.
    // The command is a member because the renderer is given its address.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    if (renderer) renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    // Tested again, as the texture may have been taken away since draw().
    if (program == nullptr || _texture == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture->getName());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer.data());
    // n points give 2n vertices and so 2n - 2 triangles, which is why draw() wants at least two
    // points.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(_nuPoints * 2));
    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_nuPoints * 2);
    }
}

}  // namespace stage
