/*
 * Colours the four corners of a LayerColor so that OpenGL's interpolation between them forms a
 * gradient from a start to an end colour. The start colour is the node's own displayed colour; the
 * end colour, both opacities and the direction are kept here. Each setter stores its value and
 * reruns updateColor(), which rewrites the corner colours that the inherited draw reads.
 */
#include "stage/scene/LayerGradient.h"

#include "stage/foundation/StringUtils.h"

#include <cmath>
#include <new>

namespace stage {

LayerGradient* LayerGradient::create() {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->initWithColor(start, end)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    auto* layer = new (std::nothrow) LayerGradient();
    if (layer && layer->initWithColor(start, end, vector)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

LayerGradient::LayerGradient() = default;
LayerGradient::~LayerGradient() = default;

std::string LayerGradient::getDescription() const {
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // These fields come before the base call, which already runs this class's updateColor() and
    // reads them.
    _endColor.r = end.r;
    _endColor.g = end.g;
    _endColor.b = end.b;
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The base gets full opacity because the start alpha is kept in _startOpacity and multiplied
    // in later. With alpha 128, passing it here too would give about 0.25 at the start instead of
    // 0.5.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    // A zero vector has no direction and would divide by zero. The layer then keeps the solid
    // colour that the base call has just filled in.
    if (h == 0) return;

    const float c = 1.4142135f;  // sqrt(2) as a float
    float ux = _alongVector.x / h;
    float uy = _alongVector.y / h;
    if (_compressedInterpolation) {
        // Scales the direction so that |ux| + |uy| equals c, which makes the outermost corners
        // reach exactly t = 0 and t = 1. For (0, -1) the top corners get 1 and the bottom ones 0;
        // without the stretch they get about 0.85 and 0.15.
        const float stretch = 1.0f / (std::fabs(ux) + std::fabs(uy));
        ux = ux * stretch * c;
        uy = uy * stretch * c;
    }

    // The layer's displayed opacity scales both ends, so fading the layer fades the whole
    // gradient.
    const float opacityf = static_cast<float>(_displayedOpacity) / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    static_cast<float>(_startOpacity) * opacityf / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    static_cast<float>(_endOpacity) * opacityf / 255.0f);

    const float twoC = 2.828427f;
    const float t[4] = {
        (c + ux + uy) / twoC,  // (0, 0)
        (c - ux + uy) / twoC,  // (w, 0)
        (c + ux - uy) / twoC,  // (0, h)
        (c - ux - uy) / twoC,  // (w, h)
    };
    for (int i = 0; i < 4; ++i) {
        _squareColors[i].r = E.r + (S.r - E.r) * t[i];
        _squareColors[i].g = E.g + (S.g - E.g) * t[i];
        _squareColors[i].b = E.b + (S.b - E.b) * t[i];
        _squareColors[i].a = E.a + (S.a - E.a) * t[i];
    }
}

void LayerGradient::setCompressedInterpolation(bool compressedInterpolation) {
    _compressedInterpolation = compressedInterpolation;
    updateColor();
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    // Only the direction counts, since updateColor() normalises it: (0, -1) and (0, -5) look the
    // same.
    _alongVector = vector;
    updateColor();
}

}  // namespace stage
