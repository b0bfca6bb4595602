#pragma once

#include <vector>

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {
class ActionInterval;
}

namespace editor {

// The kinds of keyframe of a UI animation, in the numbering of the files.
enum class FrameType { Move = 0, Scale = 1, Rotate = 2, Tint = 3, Fade = 4, Max = 5 };

// One keyframe of a widget's animation track: its place on the frame grid and the easing
// of the action that ends at it.
class ActionFrame : public stage::Ref {
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    // The action from the previous keyframe's state to this one's over `duration`.
    virtual stage::ActionInterval* getAction(float duration);
    virtual stage::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    virtual void setEasingParameter(const std::vector<float>& parameters) { _easingParameters = parameters; }
    // `action` wrapped by this frame's easing; the action itself for linear or unknown types
    // and for a curve (type -1) with fewer than four parameters.
    virtual stage::ActionInterval* getEasingAction(stage::ActionInterval* action);

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

protected:
    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame() { _frameType = int(FrameType::Move); }
    void setPosition(const stage::Vec2& position) { _position = position; }
    const stage::Vec2& getPosition() const { return _position; }
    stage::ActionInterval* getAction(float duration) override;

private:
    stage::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame() { _frameType = int(FrameType::Scale); }
    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }
    stage::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1;
    float _scaleY = 1;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame() { _frameType = int(FrameType::Rotate); }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    stage::ActionInterval* getAction(float duration) override;
    // By the difference to `srcFrame`'s rotation, so that a jump turns the short way given.
    stage::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

private:
    float _rotation = 0;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame() { _frameType = int(FrameType::Tint); }
    void setColor(const stage::Color3B& color) { _color = color; }
    const stage::Color3B& getColor() const { return _color; }
    stage::ActionInterval* getAction(float duration) override;

private:
    stage::Color3B _color{255, 255, 255};
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame() { _frameType = int(FrameType::Fade); }
    void setOpacity(int opacity) { _opacity = float(opacity); }
    int getOpacity() const { return int(_opacity); }
    stage::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255;
};

}  // namespace editor
