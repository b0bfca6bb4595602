#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Layer.h"

#include <string>

namespace stage {

// A layer that draws a solid rectangle of its colour and opacity. The corners are moved
// to world space on the CPU once per visit, so the draw needs no model-view uniform.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black of the window's size, autoreleased; null when init() fails.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Of the window's size.
    static LayerColor* create(const Color4B& color);

    LayerColor();
    ~LayerColor() override;

    std::string getDescription() const override;
    // Transparent black, of the window's size.
    bool init() override;
    // Of the window's size.
    virtual bool initWithColor(const Color4B& color);
    // Always true.
    virtual bool initWithColor(const Color4B& color, float width, float height);

    // Moves the corners, then Node's size.
    void setContentSize(const Size& size) override;
    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Corner colours in strip order (0, 0), (w, 0), (0, h), (w, h).
    const Color4F* getSquareColors() const { return _squareColors; }
    // Corner positions in local space, same order.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    // The corners in world space as of the last visit, same order.
    const Vec3* getNoMVPVertices() const { return _noMVPVertices; }

    // Every corner takes the displayed colour and opacity.
    void updateColor() override;

protected:
    // Runs when the renderer reaches the layer's command.
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

}  // namespace stage
