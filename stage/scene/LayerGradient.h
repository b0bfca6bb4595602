#pragma once

#include "stage/scene/LayerColor.h"

#include <string>

namespace stage {

// A colour layer whose corners run from a start colour to an end colour along a
// direction. The start colour is the node's own colour, so it cascades like any node
// colour; the end colour does not.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black, autoreleased; null when init() fails.
    static LayerGradient* create();
    // From `start` at the top to `end` at the bottom.
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    LayerGradient();
    ~LayerGradient() override;

    std::string getDescription() const override;
    bool init() override;
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    // The start opacity comes from start's alpha, the end colour and opacity from `end`.
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);
    using LayerColor::initWithColor;

    // Stretches the interpolation so that any direction reaches the full start and end
    // colours at the extreme corners.
    void setCompressedInterpolation(bool compressedInterpolation);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    // The node's colour.
    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    // Direction from the start colour to the end colour; (0, 0) leaves a solid colour.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }

    void updateColor() override;

protected:
    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0, -1);
    bool _compressedInterpolation = true;
};

}  // namespace stage
