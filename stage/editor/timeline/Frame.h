/*
 * Declares the keyframe kinds that a timeline plays, one class per node property plus an event and
 * an inner action. They share a base that holds the frame index, the tween flag, the node and the
 * owning timeline. A frame is made with create, given its values, then attached with setTimeline
 * and setNode; playback drives it through onEnter and, between keyframes, apply. Kinds that
 * override apply carry extra difference fields that onEnter fills, while the others change in a
 * step. Frames are reference counted, and clone yields an unattached copy.
 */
#pragma once

#include <string>

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/Types.h"

namespace stage {
// Forward declarations suffice here because the header only holds pointers to these classes; the
// casts and calls are in the source file.
class Node;
class Sprite;
}  // namespace stage

namespace editor::timeline {

class Timeline;

// One keyframe of a timeline: entering it sets its value on the node (and, when it tweens,
// keeps the difference to the next keyframe); applying a percent sets its value plus that
// share of the difference. Every kind but the event keyframe does nothing while it has no
// node.
class Frame : public stage::Ref {
public:
    // Releases the held node.
    ~Frame() override;

    // Only stores the number; it does not move the frame within its timeline.
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // A plain pointer is stored, so whoever owns the timeline must clear or replace it before the
    // timeline goes away.
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    // The node is held: a keyframe kept by a script may outlive the node's tree.
    virtual void setNode(stage::Node* node);
    virtual stage::Node* getNode() const { return _node; }
    // Set this before onEnter: the differences are computed only on entry and only while the flag
    // is on.
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }

    // `nextFrame` may be null or of another kind; tweening kinds then store zero differences and
    // hold their value.
    virtual void onEnter(Frame* nextFrame) = 0;
    // `percent` is a fraction: 0.5 is halfway, 1 the next keyframe's value. It is not clamped
    // here. The empty default suits kinds that change in steps.
    virtual void apply(float percent) {}
    // A new keyframe (autoreleased) with the same values, without node or timeline.
    virtual Frame* clone() const = 0;
    // Hands this frame to the action of its timeline; does nothing without either.
    virtual void emitEvent();

protected:
    Frame() = default;
    // The frame index and the tween flag of `frame`.
    virtual void cloneProperty(const Frame* frame);
    // Whether apply has anything to add at `percent` over the given differences.
    bool tweensAt(float percent, bool anyDifference) const { return _tween && percent != 0 && anyDifference; }

    unsigned int _frameIndex = 0;
    // Tweening is on unless switched off; kinds without an apply of their own ignore it.
    bool _tween = true;
    Timeline* _timeline = nullptr;  // not retained
    stage::Node* _node = nullptr;   // retained
};

// Shows or hides the node on entry, with no state in between.
class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    bool _visible = true;
};

// Swaps a sprite's picture on entry; on a node that is not a sprite it has no effect.
class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    // Overridden to keep the sprite pointer in step with the node. Assigning the node in any other
    // way would leave that pointer stale.
    void setNode(stage::Node* node) override;
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    stage::Sprite* _sprite = nullptr;  // the node when it is a sprite
    std::string _textureName;
};

// Turns the node from this angle to the next one in a straight numeric line.
class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    void onEnter(Frame* nextFrame) override;
    void apply(float percent) override;
    Frame* clone() const override;

protected:
    float _rotation = 0;
    // Next angle minus this one, filled by onEnter; stays 0 until then, so apply writes nothing.
    float _betweenRotation = 0;
};

// Tweens a pair of skews. The arithmetic lives here and the write to the node is left to
// setOnNode, so a subclass can aim the same pair at other properties.
class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }
    void onEnter(Frame* nextFrame) override;
    void apply(float percent) override;
    Frame* clone() const override;

protected:
    // Sets the pair on the node: skews here, rotation skews in the subclass.
    virtual void setOnNode(float x, float y);
    // Copies the pair, the frame index and the tween flag, but not the differences, which the copy
    // computes when it is entered.
    void copySkewsTo(SkewFrame* frame) const;

    float _skewX = 0;
    float _skewY = 0;
    float _betweenSkewX = 0;
    float _betweenSkewY = 0;
};

// Reuses the storage, onEnter and apply of SkewFrame and changes only where the pair is written.
// Its getters are therefore still named after skew.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    Frame* clone() const override;

protected:
    void setOnNode(float x, float y) override;
};

// Moves the node along a straight line to the next position.
class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void setPosition(const stage::Vec2& position) { _position = position; }
    const stage::Vec2& getPosition() const { return _position; }
    // Changes one axis and keeps the other. If the frame has already been entered, the difference
    // is not recomputed until the next onEnter.
    void setX(float x) { _position.x = x; }
    float getX() const { return _position.x; }
    void setY(float y) { _position.y = y; }
    float getY() const { return _position.y; }
    void onEnter(Frame* nextFrame) override;
    void apply(float percent) override;
    Frame* clone() const override;

protected:
    stage::Vec2 _position;
    float _betweenX = 0;
    float _betweenY = 0;
};

// Scales the two axes independently of each other.
class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void onEnter(Frame* nextFrame) override;
    void apply(float percent) override;
    Frame* clone() const override;

protected:
    // The default of 1 leaves the size unchanged; 0 would collapse the node.
    float _scaleX = 1;
    float _scaleY = 1;
    float _betweenScaleX = 0;
    float _betweenScaleY = 0;
};

// Sets the anchor on entry and does not tween, even with the tween flag on.
class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void setAnchorPoint(const stage::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    const stage::Vec2& getAnchorPoint() const { return _anchorPoint; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    stage::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Holds a type and a start index for others to read; neither is interpreted here.
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();
    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setStartFrameIndex(int frameIndex) { _startFrameIndex = frameIndex; }
    int getStartFrameIndex() const { return _startFrameIndex; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    int _innerActionType = 0;
    int _startFrameIndex = 0;
};

// Tweens opacity and colour together as four separate channels.
class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }
    void setColor(const stage::Color3B& color) { _color = color; }
    const stage::Color3B& getColor() const { return _color; }
    void onEnter(Frame* nextFrame) override;
    void apply(float percent) override;
    Frame* clone() const override;

protected:
    uint8_t _alpha = 255;
    stage::Color3B _color{255, 255, 255};
    // Signed channel differences, from -255 to 255, filled by onEnter.
    int _betweenAlpha = 0;
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

// Reports itself to the action when entered; receivers read the event's name from the frame.
class EventFrame : public Frame {
public:
    static EventFrame* create();
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    std::string _event;
};

// Changes the node's local z order in one step, since an order has no useful value between two
// keyframes.
class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }
    void onEnter(Frame* nextFrame) override;
    Frame* clone() const override;

protected:
    int _zOrder = 0;
};

}  // namespace editor::timeline
