/*
 * Puts keyframe values on scene nodes. Playback first calls onEnter, which writes the keyframe's
 * own value and, for the tweening kinds, stores the difference to the next keyframe; apply then
 * writes start plus percent times difference. The stored differences are shared state between the
 * two calls, so apply means nothing before onEnter has run with the right next keyframe.
 * Visibility, texture, anchor point and z order are written on entry only and hold until something
 * else changes them, while the event kind reports to the action instead of touching a node.
 */
#include "stage/editor/timeline/Frame.h"

#include <cmath>

#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/Timeline.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrameCache.h"

namespace editor::timeline {

namespace {

// The reference from new is handed to the autorelease pool, so a caller that keeps the frame must
// retain it.
template <typename T>
T* createTimelineFrame() {
    T* frame = new T();
    frame->autorelease();
    return frame;
}

// The next keyframe as the same kind, or null when it is another kind: then there is
// nothing to tween towards.
template <typename T>
const T* sameKind(const Frame* next) {
    // dynamic_cast turns a null pointer into null, so the last keyframe, entered without a
    // successor, needs no test of its own.
    return dynamic_cast<const T*>(next);
}

// An interpolated colour channel: truncated toward zero and kept inside a byte.
uint8_t colorChannelAt(int from, int between, float percent) {
    // From 200 with a difference of -100, percent 0.5 gives 150; with a difference of 100, percent
    // 1.5 gives 350, which is held at 255. A fraction is dropped: 11.25 becomes 11.
    const float value = float(from) + percent * float(between);
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0 instead of reaching the integer conversion.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return uint8_t(int(value));
}

}  // namespace

// Gives back the reference taken in setNode; the timeline was never retained, so it is left alone.
Frame::~Frame() {
    if (_node != nullptr) _node->release();
}

// Retains the new node before releasing the old one. When both are the same node and this frame
// holds its last reference, the opposite order would destroy it before it is stored again. Null
// lets go of the node.
void Frame::setNode(stage::Node* node) {
    if (node != nullptr) node->retain();
    if (_node != nullptr) _node->release();
    _node = node;
}

// The event travels from frame to timeline to action; if either link is missing, it is dropped
// silently.
void Frame::emitEvent() {
    if (_timeline == nullptr) return;
    if (ActionTimeline* action = _timeline->getActionTimeline()) action->emitFrameEvent(this);
}

// Reads through the virtual getters, so a subclass that overrides them decides what gets copied.
// The clone methods below call this after copying their own values.
void Frame::cloneProperty(const Frame* frame) {
    _frameIndex = frame->getFrameIndex();
    _tween = frame->isTween();
}

// Visible

VisibleFrame* VisibleFrame::create() { return createTimelineFrame<VisibleFrame>(); }

// The next keyframe is ignored because a flag has nothing between its two values; the inherited
// apply does nothing, so the state holds.
void VisibleFrame::onEnter(Frame*) {
    if (_node != nullptr) _node->setVisible(_visible);
}

Frame* VisibleFrame::clone() const {
    VisibleFrame* frame = create();
    frame->setVisible(_visible);
    frame->cloneProperty(this);
    return frame;
}

// Texture

TextureFrame* TextureFrame::create() { return createTimelineFrame<TextureFrame>(); }

// Caches the cast once per node instead of on each entry. The sprite pointer needs no reference of
// its own, since it is the same object the base class retains, and it becomes null together with
// the node or when the node is no sprite.
void TextureFrame::setNode(stage::Node* node) {
    Frame::setNode(node);
    _sprite = dynamic_cast<stage::Sprite*>(node);
}

// The name is tried as a sprite frame in the cache first and used as a texture name only when no
// such frame is found, so a cached frame wins over a texture of the same name.
void TextureFrame::onEnter(Frame*) {
    if (_sprite == nullptr) return;
    if (stage::SpriteFrame* spriteFrame = stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
        _sprite->setSpriteFrame(spriteFrame);
    } else {
        _sprite->setTexture(_textureName);
    }
}

Frame* TextureFrame::clone() const {
    TextureFrame* frame = create();
    frame->setTextureName(_textureName);
    frame->cloneProperty(this);
    return frame;
}

// Rotation

RotationFrame* RotationFrame::create() { return createTimelineFrame<RotationFrame>(); }

// Without tweening, the old difference stays in the field, but tweensAt tests the flag first and
// apply does not use it.
void RotationFrame::onEnter(Frame* nextFrame) {
    if (_node == nullptr) return;
    _node->setRotation(_rotation);
    if (!_tween) return;
    const auto* next = sameKind<RotationFrame>(nextFrame);
    // A plain subtraction that does not look for the shorter way round: from 350 to 10 the
    // difference is -340, so the node passes 180 at percent 0.5. With no next rotation keyframe it
    // is 0 and the angle holds.
    _betweenRotation = next != nullptr ? next->_rotation - _rotation : 0;
}

// Starts from the stored angle, not from the node's present one, so repeated calls do not add up.
void RotationFrame::apply(float percent) {
    if (_node == nullptr || !tweensAt(percent, _betweenRotation != 0)) return;
    _node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::clone() const {
    RotationFrame* frame = create();
    frame->setRotation(_rotation);
    frame->cloneProperty(this);
    return frame;
}

// Skew and rotation skew

SkewFrame* SkewFrame::create() { return createTimelineFrame<SkewFrame>(); }

// Callers check the node first; this dereferences it without a test.
void SkewFrame::setOnNode(float x, float y) {
    _node->setSkewX(x);
    _node->setSkewY(y);
}

// Shared by both clone methods, so a value added to the skew pair has to be copied only here.
void SkewFrame::copySkewsTo(SkewFrame* frame) const {
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->cloneProperty(this);
}

// Also serves RotationSkewFrame: only setOnNode differs between the two. The cast to SkewFrame
// accepts the subclass as well, which is how rotation skews find their next keyframe.
void SkewFrame::onEnter(Frame* nextFrame) {
    if (_node == nullptr) return;
    setOnNode(_skewX, _skewY);
    if (!_tween) return;
    const auto* next = sameKind<SkewFrame>(nextFrame);
    _betweenSkewX = next != nullptr ? next->_skewX - _skewX : 0;
    _betweenSkewY = next != nullptr ? next->_skewY - _skewY : 0;
}

// One differing axis is enough to write both; the other is then set to its unchanged start value.
void SkewFrame::apply(float percent) {
    if (_node == nullptr || !tweensAt(percent, _betweenSkewX != 0 || _betweenSkewY != 0)) return;
    setOnNode(_skewX + percent * _betweenSkewX, _skewY + percent * _betweenSkewY);
}

Frame* SkewFrame::clone() const {
    SkewFrame* frame = create();
    copySkewsTo(frame);
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() { return createTimelineFrame<RotationSkewFrame>(); }

void RotationSkewFrame::setOnNode(float x, float y) {
    _node->setRotationSkewX(x);
    _node->setRotationSkewY(y);
}

// Needs its own override: the inherited clone would create a plain SkewFrame, which writes skews
// instead of rotation skews.
Frame* RotationSkewFrame::clone() const {
    RotationSkewFrame* frame = create();
    copySkewsTo(frame);
    return frame;
}

// Position

PositionFrame* PositionFrame::create() { return createTimelineFrame<PositionFrame>(); }

// Stores the offset per axis: from (10, 5) to (30, 5) it keeps 20 and 0, and apply at 0.25 places
// the node at (15, 5).
void PositionFrame::onEnter(Frame* nextFrame) {
    if (_node == nullptr) return;
    _node->setPosition(_position);
    if (!_tween) return;
    const auto* next = sameKind<PositionFrame>(nextFrame);
    _betweenX = next != nullptr ? next->_position.x - _position.x : 0;
    _betweenY = next != nullptr ? next->_position.y - _position.y : 0;
}

void PositionFrame::apply(float percent) {
    if (_node == nullptr || !tweensAt(percent, _betweenX != 0 || _betweenY != 0)) return;
    _node->setPosition(stage::Vec2(_position.x + percent * _betweenX, _position.y + percent * _betweenY));
}

Frame* PositionFrame::clone() const {
    PositionFrame* frame = create();
    frame->setPosition(_position);
    frame->cloneProperty(this);
    return frame;
}

// Scale

ScaleFrame* ScaleFrame::create() { return createTimelineFrame<ScaleFrame>(); }

void ScaleFrame::onEnter(Frame* nextFrame) {
    if (_node == nullptr) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    if (!_tween) return;
    const auto* next = sameKind<ScaleFrame>(nextFrame);
    _betweenScaleX = next != nullptr ? next->_scaleX - _scaleX : 0;
    _betweenScaleY = next != nullptr ? next->_scaleY - _scaleY : 0;
}

// From scale 1 to 2 the difference is 1, so percent 0.5 gives 1.5.
void ScaleFrame::apply(float percent) {
    if (_node == nullptr || !tweensAt(percent, _betweenScaleX != 0 || _betweenScaleY != 0)) return;
    _node->setScaleX(_scaleX + percent * _betweenScaleX);
    _node->setScaleY(_scaleY + percent * _betweenScaleY);
}

Frame* ScaleFrame::clone() const {
    ScaleFrame* frame = create();
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->cloneProperty(this);
    return frame;
}

// Anchor point

AnchorPointFrame* AnchorPointFrame::create() { return createTimelineFrame<AnchorPointFrame>(); }

void AnchorPointFrame::onEnter(Frame*) {
    if (_node != nullptr) _node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone() const {
    AnchorPointFrame* frame = create();
    frame->setAnchorPoint(_anchorPoint);
    frame->cloneProperty(this);
    return frame;
}

// Inner action: carried for scripts, does nothing to the node.

InnerActionFrame* InnerActionFrame::create() { return createTimelineFrame<InnerActionFrame>(); }

void InnerActionFrame::onEnter(Frame*) {}

Frame* InnerActionFrame::clone() const {
    InnerActionFrame* frame = create();
    frame->setInnerActionType(_innerActionType);
    frame->setStartFrameIndex(_startFrameIndex);
    frame->cloneProperty(this);
    return frame;
}

// Colour

ColorFrame* ColorFrame::create() { return createTimelineFrame<ColorFrame>(); }

// The cascade flags are set before the tween test, so they are switched on for keyframes that do
// not tween too.
void ColorFrame::onEnter(Frame* nextFrame) {
    if (_node == nullptr) return;
    _node->setOpacity(_alpha);
    _node->setColor(_color);
    _node->setCascadeColorEnabled(true);
    _node->setCascadeOpacityEnabled(true);
    if (!_tween) return;
    const auto* next = sameKind<ColorFrame>(nextFrame);
    // Differences are kept as int because they can be negative: alpha 100 followed by 40 gives
    // -60, which a byte cannot hold.
    _betweenAlpha = next != nullptr ? int(next->_alpha) - int(_alpha) : 0;
    _betweenRed = next != nullptr ? int(next->_color.r) - int(_color.r) : 0;
    _betweenGreen = next != nullptr ? int(next->_color.g) - int(_color.g) : 0;
    _betweenBlue = next != nullptr ? int(next->_color.b) - int(_color.b) : 0;
}

// A change in one channel rewrites opacity and the whole colour, since the node takes its colour
// as one value.
void ColorFrame::apply(float percent) {
    const bool differs = _betweenAlpha != 0 || _betweenRed != 0 || _betweenGreen != 0 || _betweenBlue != 0;
    if (_node == nullptr || !tweensAt(percent, differs)) return;
    _node->setOpacity(colorChannelAt(_alpha, _betweenAlpha, percent));
    _node->setColor(stage::Color3B(colorChannelAt(_color.r, _betweenRed, percent),
                                   colorChannelAt(_color.g, _betweenGreen, percent),
                                   colorChannelAt(_color.b, _betweenBlue, percent)));
}

Frame* ColorFrame::clone() const {
    ColorFrame* frame = create();
    frame->setAlpha(_alpha);
    frame->setColor(_color);
    frame->cloneProperty(this);
    return frame;
}

// Event

EventFrame* EventFrame::create() { return createTimelineFrame<EventFrame>(); }

// An event belongs to the timeline, not to a node: a tag that names no node still fires.
void EventFrame::onEnter(Frame*) { emitEvent(); }

Frame* EventFrame::clone() const {
    EventFrame* frame = create();
    frame->setEvent(_event);
    frame->cloneProperty(this);
    return frame;
}

// Z order

ZOrderFrame* ZOrderFrame::create() { return createTimelineFrame<ZOrderFrame>(); }

void ZOrderFrame::onEnter(Frame*) {
    if (_node != nullptr) _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone() const {
    ZOrderFrame* frame = create();
    frame->setZOrder(_zOrder);
    frame->cloneProperty(this);
    return frame;
}

}  // namespace editor::timeline
