#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage {

class Texture2D;

// A fading textured ribbon following a moving point. The node stays at its parent's
// origin; its position operations move the ribbon's head. Every update ages the recorded
// points, drops the faded ones and records the head when it has moved far enough. The
// ribbon is one triangle strip, `stroke` wide, whose alpha falls from 255 at the newest
// point to 0 as points age. Without a texture nothing is drawn.
class MotionStreak : public Node, public TextureProtocol {
public:
    // `fade` in seconds; minSeg -1: stroke / 5. Null when fade is not a positive time
    // of at most a few hours (logged).
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);

    MotionStreak() = default;
    ~MotionStreak() override;
    MotionStreak(const MotionStreak&) = delete;
    MotionStreak& operator=(const MotionStreak&) = delete;

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Sets the colour of the ribbon's recorded vertices too (their alphas stay).
    void tintWithColor(const Color3B& colors);
    // Forgets every point.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }

    // The head of the ribbon, not the node's own position.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // Opacity is not used: the alpha comes from the points' ages.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

    unsigned int getMaxPoints() const { return _maxPoints; }
    unsigned int getPointCount() const { return _nuPoints; }
    // Recorded points, oldest first, and the strip: two vertices (and 8 colour bytes, two
    // texture coordinates) per point.
    const Vec2* getPoints() const { return _pointVertexes.data(); }
    const Vec2* getVertices() const { return _vertices.data(); }
    const uint8_t* getColors() const { return _colorPointer.data(); }
    const Tex2F* getTexCoords() const { return _texCoords.data(); }
    float getMinSegment() const { return _minSeg; }

protected:
    void onDraw(const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    std::vector<Vec2> _pointVertexes;
    std::vector<float> _pointState;
    std::vector<Vec2> _vertices;
    std::vector<uint8_t> _colorPointer;
    std::vector<Tex2F> _texCoords;
    CustomCommand _customCommand;
};

}  // namespace stage
