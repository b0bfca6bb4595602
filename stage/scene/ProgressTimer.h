#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Node.h"

#include <cstdint>

namespace stage {

class Sprite;

// Shows part of a sprite by a percentage (0 to 100): a pie-slice sweep around a midpoint
// (radial) or a rectangle growing from a midpoint (bar). The geometry is computed in
// alpha space, the unit square over the sprite's quad, and drawn from the sprite's
// texture with one custom command; the sprite itself is not drawn. A timer without a
// sprite draws nothing and reads nothing of it.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL = 0, BAR = 1 };

    // `sprite` is retained; null is allowed.
    static ProgressTimer* create(Sprite* sprite);

    ProgressTimer() = default;
    ~ProgressTimer() override;
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;

    bool initWithSprite(Sprite* sprite);

    Type getType() const { return _type; }
    // Drops the geometry until the next percentage change.
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    // Clamped to 0 … 100; rebuilds the geometry when the value changes.
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    // Takes the sprite's content size (zero without a sprite) and drops the geometry.
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    // Anticlockwise sweep / bar vanishing from the midpoint. Drops the geometry when it
    // changes, so the vertex list always has the size its kind needs.
    void setReverseDirection(bool reverse);
    void setReverseProgress(bool reverse) { setReverseDirection(reverse); }
    // Alpha space, each coordinate clamped to 0 … 1.
    Vec2 getMidpoint() const { return _midpoint; }
    void setMidpoint(const Vec2& point);
    Vec2 getBarChangeRate() const { return _barChangeRate; }
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }

    void setAnchorPoint(const Vec2& anchorPoint) override { Node::setAnchorPoint(anchorPoint); }
    // The sprite's colour and opacity (the node's own without a sprite).
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The geometry: `getVertexCount()` entries, null when dropped.
    int getVertexCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

protected:
    void updateColor() override;
    void updateProgress();
    void updateRadial();
    void updateBar();
    // Frees the vertex list.
    void dropVertexData();
    // Makes room for `count` entries; false (list dropped) when it cannot be had.
    bool allocateVertexData(int count);
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(Vec2 alpha) const;
    Vec2 boundaryTexCoord(int index) const;
    void setEntry(int index, const Vec2& alpha);
    void onDraw(const Mat4& transform, uint32_t flags);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

}  // namespace stage
