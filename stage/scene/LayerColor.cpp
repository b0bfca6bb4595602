/*
 * Keeps a rectangle as four local corners and four corner colours, and turns them into a queued
 * draw. setContentSize() maintains the corners and updateColor() the colours; draw() moves the
 * corners to world space and queues a command, and onDraw() later hands the arrays to OpenGL. The
 * arrays share one triangle-strip order, so an index means the same corner in each.
 */
#include "stage/scene/LayerColor.h"

#include "stage/foundation/StringUtils.h"
#include "stage/foundation/math/Vec4.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/scene/Director.h"

#include <GLES2/gl2.h>

#include <new>

namespace stage {

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    if (layer && layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerColor::LayerColor() = default;
LayerColor::~LayerColor() = default;

std::string LayerColor::getDescription() const { return StringUtils::format("<LayerColor | Tag = %d>", _tag); }

bool LayerColor::init() {
    const Size size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    // updateColor() does not multiply the colours by opacity, so this replaces the premultiplied
    // default. A blend function set before init is lost.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    // setContentSize() writes only the coordinates that depend on the size, so the others must be
    // zero. For 100 by 50 the corners become (0, 0), (100, 0), (0, 50), (100, 50).
    for (Vec2& corner : _squareVertices) corner = Vec2(0, 0);

    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }

void LayerColor::changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }

void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the callback outlives this call's arguments. The
    // command is a member and the callback holds a bare this, so the layer must live until the
    // renderer has run it.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    if (renderer) renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1);
        _modelViewTransform.transformVector(&corner);
        // The division matters only for a transform with perspective; with an affine one w stays
        // 1. A move by (10, 20) takes corner (100, 50) to (110, 70).
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR);
    // Both pointers refer to client memory, so no buffer may be bound to GL_ARRAY_BUFFER here, or
    // they would be read as offsets into it. Stride 0 relies on tightly packed floats, three per
    // position and four per colour.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

}  // namespace stage
