/*
 * Lets the user look at a larger container node through a fixed view rectangle by moving and
 * scaling the container inside the view. The container's position is the content offset, changed
 * by drags, by a glide after release and by timed moves. The touch handlers keep the held fingers
 * in _touches and the last step in _scrollDistance; the glide repeats that step ever smaller, then
 * relocateContainer() brings the content back within its limits. Children and content size go to
 * the container, so the view's own size lives in _viewSize. Two render commands around the
 * children set and undo the clipping.
 */
#include "stage/extension/ScrollView.h"

#include "stage/actions/ActionTween.h"
#include "stage/actions/CallFunc.h"
#include "stage/actions/Move.h"
#include "stage/actions/Sequence.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/Device.h"
#include "stage/platform/GLView.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace stage::extension {

namespace {

// Share of the step kept from one frame to the next: a release at 20 points per frame glides for
// 59 frames, until the step first drops to 1 point or less, unless an edge ends it sooner.
constexpr float kScrollDeaccelerationRate = 0.95f;
constexpr float kScrollDeaccelerationDistance = 1.0f;
// Depth of the elastic zone as a share of the view size: a view 200 points high lets a glide run
// up to 40 points past an edge.
constexpr float kBoundingBoxStartFraction = 0.2f;
// About 0.044 inch, the travel a finger needs before its touch counts as a drag.
constexpr float kMoveInch = 7.0f / 160.0f;
// Outside the limits a finger move of 100 points shifts the content by only 35.
constexpr float kDragResistance = 0.35f;
constexpr float kAnimatedScrollSeconds = 0.15f;

GLView* scrollGLView() { return Director::getInstance()->getOpenGLView(); }

// Points times the view scale give pixels, and pixels over the DPI give inches: 7 points at scale
// 2 and 320 dpi are 14 / 320 = 0.04375, exactly kMoveInch. A DPI of zero or less yields 0 instead
// of a bad division, which onTouchMoved() reads as a finger that has not moved yet.
float convertDistanceFromPointToInch(float pointDistance) {
    GLView* view = scrollGLView();
    const float scale = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
    const int dpi = Device::getDPI();
    if (dpi <= 0) return 0;
    return pointDistance * scale / static_cast<float>(dpi);
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A container the view can take as its child: not null, without a parent, and neither the
// view itself nor one of its parents (each would make the view its own content).
bool adoptableContainer(const Node* view, const Node* container) {
    if (!container || container->getParent()) return false;
    for (const Node* node = view; node; node = node->getParent()) {
        if (node == container) return false;
    }
    return true;
}

}  // namespace

// The result is autoreleased, so a caller that keeps it must retain it or add it to a parent.
// After a failed allocation view is null, and deleting null does nothing.
ScrollView* ScrollView::create(Size size, Node* container) {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() { STAGE_SAFE_RELEASE(_container); }

// The container is retained: a script can remove it from the view, and the view still
// reads it every frame.
void ScrollView::replaceContainer(Node* container) {
    // Going on with the same node would detach it from the view.
    if (container == _container) return;
    STAGE_SAFE_RETAIN(container);
    // Detached while the view still holds its reference, so the old container stays valid until
    // the release below.
    if (_container && _container->getParent() == this) Layer::removeChild(_container, true);
    STAGE_SAFE_RELEASE(_container);
    _container = container;
}

// A container that cannot be adopted is replaced by a new layer instead of failing the call. Both
// zoom limits start at 1, so setZoomScale() cannot leave scale 1 until setMinScale() or
// setMaxScale() widens the range.
bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!Layer::init()) return false;
    if (container && !adoptableContainer(this, container)) {
        log("ScrollView: the container has a parent or holds the view; a new one is used\n");
        container = nullptr;
    }
    if (!container) {
        container = Layer::create();
        // With the anchor in the corner and not ignored, the container's position is its lower
        // left corner, which the arithmetic of the offset limits relies on.
        container->ignoreAnchorPointForPosition(false);
        container->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    replaceContainer(container);
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(5);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0.0f, 0.0f));
    _touchLength = 0.0f;
    addChild(_container);
    _minScale = _maxScale = 1.0f;
    return true;
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

// The layer's one-by-one listener, not swallowing, made again on every call.
void ScrollView::setTouchEnabled(bool enabled) {
    _touchMode = Touch::DispatchMode::ONE_BY_ONE;
    _swallowsTouches = false;
    Layer::setTouchEnabled(false);
    if (enabled) {
        Layer::setTouchEnabled(true);
    } else {
        // With the listener gone no end or cancel event would arrive to clear this state, and a
        // stale _touchMoved would make onTouchBegan() refuse the next finger.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

// Turns the view rectangle into container coordinates and tests it against the node's bounding
// box, so the node should be a direct child of the container. With offset (-100, -50), scale 2 and
// a 200 by 200 view, the rectangle is (50, 25) with size 100 by 100. A box that only partly
// overlaps counts as visible.
bool ScrollView::isNodeVisible(Node* node) {
    if (!node) return false;
    const Vec2 offset = getContentOffset();
    const Size size = getViewSize();
    const float scale = getZoomScale();
    const Rect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

// Calls pause() on the container and its direct children only; this method does not walk down to
// deeper descendants.
void ScrollView::pause(Ref*) {
    if (!_container) return;
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (!_container) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

// The immediate path used by drags, glides and zooming. The animated path leaves before the clamp
// below, so its target is taken as given even when bouncing is off.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!finite(offset)) {
        log("ScrollView: content offset (%f, %f) is not a number; ignored\n", offset.x, offset.y);
        return;
    }
    if (!_container) return;
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollSeconds);
        return;
    }
    // With bouncing on, the offset may pass the limits, and relocateContainer() pulls it back
    // after a glide. When the content is smaller than the view the minimum is above the maximum,
    // and the outer max() lets the minimum win.
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    // Told after the move, so that a delegate asking for the offset gets the new one.
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// MoveTo changes the container's position without passing through setContentOffset(), so the
// delegate would hear nothing. performedAnimatedScroll() is therefore scheduled to report each
// frame, and the callback at the end of the sequence unschedules it and reports the final
// position.
void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (!finite(offset) || std::isnan(duration)) {
        log("ScrollView: animated offset (%f, %f) over %f s is not a number; ignored\n", offset.x, offset.y, duration);
        return;
    }
    if (!_container) return;
    FiniteTimeAction* scroll = MoveTo::create(duration, offset);
    FiniteTimeAction* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    _container->runAction(Sequence::createWithTwoActions(scroll, expire));
    schedule(STAGE_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset() { return _container ? _container->getPosition() : Vec2::ZERO; }

// Scales the container while keeping one point in place: the point is noted in container space,
// the scale is applied, and the container is shifted by the distance the point drifted. For a 200
// by 200 view at the world origin with offset (0, 0), going from scale 1 to 2 sends the middle
// (100, 100) to (200, 200), so the offset becomes (-100, -100).
void ScrollView::setZoomScale(float scale) {
    if (std::isnan(scale)) {
        log("ScrollView: zoom scale is not a number; ignored\n");
        return;
    }
    if (!_container || _container->getScale() == scale) return;
    Vec2 center;
    // No pinch length means no two-finger zoom is being measured, so the middle of the view is the
    // fixed point.
    if (_touchLength == 0.0f) {
        center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    } else {
        center = _touchPoint;
    }
    // Must be taken before setScale(), because the conversion depends on the current scale.
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    if (_delegate) _delegate->scrollViewDidZoom(this);
    setContentOffset(_container->getPosition() + offset);
}

float ScrollView::getZoomScale() { return _container ? _container->getScale() : 1.0f; }

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) setZoomScaleInDuration(scale, kAnimatedScrollSeconds);
    else setZoomScale(scale);
}

// The tween runs on the view itself and delivers each value through updateTweenAction(), so every
// step gets the same clamping and re-centring as a direct setZoomScale(). A duration of zero or
// less applies the scale at once.
void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (std::isnan(scale) || std::isnan(duration)) {
        log("ScrollView: zoom scale %f over %f s is not a number; ignored\n", scale, duration);
        return;
    }
    if (!_container) return;
    if (duration > 0) {
        if (_container->getScale() != scale)
            runAction(ActionTween::create(duration, "zoomScale", _container->getScale(), scale));
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

void ScrollView::setViewSize(Size size) {
    // Written as a negated comparison because NaN fails every comparison, so this catches both NaN
    // and negative sizes.
    if (!(size.width >= 0) || !(size.height >= 0)) {
        log("ScrollView: view size (%f, %f) is negative or not a number; 0 is used\n", size.width, size.height);
        if (!(size.width >= 0)) size.width = 0;
        if (!(size.height >= 0)) size.height = 0;
    }
    _viewSize = size;
    // The base version is named on purpose: this class's setContentSize() would resize the
    // container instead of the view.
    Node::setContentSize(size);
}

// A container that is already attached, even to this view, is refused because it has a parent. The
// current container can be handed back once it has been detached: replaceContainer() then changes
// nothing and the node is added again.
void ScrollView::setContainer(Node* container) {
    if (!adoptableContainer(this, container)) {
        log("ScrollView: refused a null container, one that has a parent, or the view or one of its parents\n");
        return;
    }
    // _container must point to the new node before addChild() below, or the node would be added
    // inside the old container.
    replaceContainer(container);
    removeAllChildrenWithCleanup(true);
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_container);
    setViewSize(_viewSize);
}

// Pulls the container back within its limits on the axes that may scroll and does nothing if it is
// already there, so the delegate gets no needless report.
void ScrollView::relocateContainer(bool animated) {
    if (!_container) return;
    const Vec2 oldPoint = _container->getPosition();
    const Vec2 min = minContainerOffset();
    const Vec2 max = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL) {
        // For content narrower than the view, min.x is above max.x and the outer min() picks 0:
        // the content rests at the left edge.
        newX = std::min(std::max(newX, min.x), max.x);
    }
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL) {
        // The nesting is the reverse of the x axis: for content 100 high in a view of 200, min.y
        // is 100 and wins over 0, so the content rests at the top edge.
        newY = std::max(std::min(newY, max.y), min.y);
    }
    if (newY != oldPoint.y || newX != oldPoint.x) setContentOffset(Vec2(newX, newY), animated);
}

Vec2 ScrollView::maxContainerOffset() { return Vec2(0.0f, 0.0f); }

// The offset at which the far edge of the scaled content meets the far edge of the view. A view
// 200 high over content 500 high gives -300 at scale 1 and -800 at scale 2. Content smaller than
// the view gives a positive value, above the maximum of 0.
Vec2 ScrollView::minContainerOffset() {
    if (!_container) return Vec2(_viewSize.width, _viewSize.height);
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

// Once per frame whatever the frame time: the factor is a per-frame one.
void ScrollView::deaccelerateScrolling(float) {
    // A new finger sets _dragging, which ends the glide on the next frame.
    if (_dragging || !_container) {
        unschedule(STAGE_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);
    Vec2 maxInset;
    Vec2 minInset;
    // A bouncing view may glide to the outer border of the elastic zone; otherwise the glide ends
    // at the plain limits.
    if (_bounceable) {
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    const float newX = _container->getPositionX();
    const float newY = _container->getPositionY();
    _scrollDistance = _scrollDistance * kScrollDeaccelerationRate;
    // The position is already set; this call adds the clamp for views that do not bounce and the
    // report to the delegate.
    setContentOffset(Vec2(newX, newY));
    // Both axes must have slowed down, but reaching a limit on one axis is enough to stop. A glide
    // that dies inside the elastic zone also ends here, and relocateContainer() animates it back.
    if ((std::fabs(_scrollDistance.x) <= kScrollDeaccelerationDistance &&
         std::fabs(_scrollDistance.y) <= kScrollDeaccelerationDistance) ||
        newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x) {
        unschedule(STAGE_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void ScrollView::stoppedAnimatedScroll(Node*) {
    unschedule(STAGE_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// Once a finger drags, setContentOffset() reports each move itself, so the per-frame reports stop.
void ScrollView::performedAnimatedScroll(float) {
    if (_dragging) {
        unschedule(STAGE_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

// Answers for the container, so code that needs the visible size has to use getViewSize().
const Size& ScrollView::getContentSize() const {
    return _container ? _container->getContentSize() : Layer::getContentSize();
}

void ScrollView::setContentSize(const Size& size) {
    // Layer::init sizes the layer before the container exists.
    if (!_container) return;
    _container->setContentSize(size);
    updateInset();
}

// Caches the range of a bouncing glide. A view 200 high over content 500 high has limits -300 and
// 0 and a margin of 40, so the glide may run from -340 to 40.
void ScrollView::updateInset() {
    if (!_container) return;
    const Vec2 margin(_viewSize.width * kBoundingBoxStartFraction, _viewSize.height * kBoundingBoxStartFraction);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

// Everything goes into the container except the container itself, which must become a child of the
// view; without that test it would be added to itself.
void ScrollView::addChild(Node* child, int zOrder, int tag) {
    if (_container && _container != child) _container->addChild(child, zOrder, tag);
    else Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name) {
    if (_container && _container != child) _container->addChild(child, zOrder, name);
    else Layer::addChild(child, zOrder, name);
}

// Runs when the renderer executes the command queued by visit(). _scissorRestored tells
// onAfterDraw() which way to undo: true means an outer scissor was active and must be put back,
// false means this view switched the test on and must switch it off.
void ScrollView::onBeforeDraw() {
    if (!_clippingToBounds) return;
    _scissorRestored = false;
    const Rect frame = getViewRect();
    GLView* glview = scrollGLView();
    if (!glview) return;
    if (glview->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = glview->getScissorRect();
        // Clips to the overlap, so a nested view cannot draw outside the outer one: frame (50, 50,
        // 100, 100) inside scissor (0, 0, 100, 100) leaves (50, 50, 50, 50).
        if (frame.intersectsRect(_parentScissorRect)) {
            const float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            const float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            const float xx = std::min(frame.origin.x + frame.size.width,
                                      _parentScissorRect.origin.x + _parentScissorRect.size.width);
            const float yy = std::min(frame.origin.y + frame.size.height,
                                      _parentScissorRect.origin.y + _parentScissorRect.size.height);
            glview->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glview->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::onAfterDraw() {
    if (!_clippingToBounds) return;
    GLView* glview = scrollGLView();
    if (_scissorRestored) {
        if (glview) {
            glview->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                       _parentScissorRect.size.width, _parentScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Queues the clipping command first, then the children and the view's own drawing, then the
// restoring command. That order must hold, or content would be drawn unclipped or the scissor
// would leak into later nodes. The matrix push and pop must stay paired as well.
void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;
    holdWhileRecording(renderer, this);
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this] { onBeforeDraw(); };
    renderer->addCommand(&_beforeDrawCommand);

    // Children keep their stored order: the container is not sorted against its siblings.
    ssize_t i = 0;
    // Children with a negative local z-order go behind the view's own drawing; the second loop
    // continues from the same index with the rest.
    for (; i < _children.size(); i++) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); i++) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this] { onAfterDraw(); };
    renderer->addCommand(&_afterDrawCommand);

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// A script may call the handlers directly: a null touch, or a view without container, is
// refused. The touches are retained, since a script's touch may be gone by the next call.
bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!touch || !_container || !isVisible()) return false;
    const Rect frame = getViewRect();
    // Tested before the touch is added, so up to three fingers are held, though three neither drag
    // nor zoom. Once a drag has moved, further fingers are refused, so a drag cannot turn into a
    // pinch halfway.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation())) return false;
    if (!_touches.contains(touch)) _touches.pushBack(touch);
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        // Drops the speed of an earlier glide, so a finger put down on moving content stops it.
        _scrollDistance = Vec2(0.0f, 0.0f);
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        // The pinch measures against this starting length, and clearing _dragging keeps the two
        // fingers from scrolling. If one of them lifts, the other does not resume the drag;
        // scrolling needs a fresh first touch.
        _touchPoint = convertTouchToNodeSpace(_touches.at(0)).getMidpoint(convertTouchToNodeSpace(_touches.at(1)));
        _touchLength = touchDistanceInContainer(_touches.at(0), _touches.at(1));
        _dragging = false;
    }
    return true;
}

float ScrollView::touchDistanceInContainer(Touch* a, Touch* b) {
    return _container->convertTouchToNodeSpace(a).distance(_container->convertTouchToNodeSpace(b));
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!touch || !_container || !isVisible()) return;
    if (!_touches.contains(touch)) return;
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches.at(0));
        Vec2 moveDistance = newPoint - _touchPoint;
        float dis = 0.0f;
        if (_direction == Direction::VERTICAL) dis = moveDistance.y;
        else if (_direction == Direction::HORIZONTAL) dis = moveDistance.x;
        else dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);

        // Resistance depends on where the container is before this move, so the step that first
        // crosses a limit still counts in full.
        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        if (_direction != Direction::HORIZONTAL && (position.y < minOffset.y || position.y > 0)) {
            moveDistance.y *= kDragResistance;
        }
        if (_direction != Direction::VERTICAL && (position.x < minOffset.x || position.x > 0)) {
            moveDistance.x *= kDragResistance;
        }

        if (!_touchMoved) {
            // dis was taken before the resistance, so the threshold measures real finger travel.
            // _touchPoint stays as it is, which lets slow movement add up over several events.
            if (std::fabs(convertDistanceFromPointToInch(dis)) < kMoveInch) return;
            // The travel spent on reaching the threshold is discarded, or the content would jump
            // by that amount when the drag starts.
            moveDistance = Vec2(0.0f, 0.0f);
        }
        _touchPoint = newPoint;
        _touchMoved = true;

        switch (_direction) {
            case Direction::VERTICAL: moveDistance = Vec2(0.0f, moveDistance.y); break;
            case Direction::HORIZONTAL: moveDistance = Vec2(moveDistance.x, 0.0f); break;
            default: break;
        }
        // Remembered as the speed of the glide, should the finger lift after this move.
        _scrollDistance = moveDistance;
        setContentOffset(_container->getPosition() + moveDistance);
    } else if (_touches.size() == 2 && !_dragging) {
        // Two fingers that came down on one point have no length to compare against.
        if (_touchLength == 0.0f) return;
        // The length is in container space and shrinks as the scale grows, which the current scale
        // makes up for. Starting at scale 1 with fingers 100 apart, a spread to 150 gives 1 * 150
        // / 100 = 1.5; at 180 the length reads 120 and 1.5 * 120 / 100 = 1.8, limits permitting.
        const float len = touchDistanceInContainer(_touches.at(0), _touches.at(1));
        setZoomScale(getZoomScale() * len / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!isVisible()) return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) {
        // Checked before the touch is erased: only the last finger of a real drag starts the
        // glide. The glide's first run comes later, when _dragging is already false.
        if (_touches.size() == 1 && _touchMoved) {
            schedule(STAGE_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        }
        _touches.erase(it);
    }
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Unlike a normal end, a cancelled touch starts no glide.
void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    if (!isVisible()) return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) _touches.erase(it);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Multiplies the scales of the view and its ancestors, so the rectangle fits the world coordinates
// that touches are tested against. Rotation has no effect on its size.
Rect ScrollView::getViewRect() {
    Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* p = _parent; p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored view still has its rectangle on the positive side.
    if (scaleX < 0.0f) {
        screenPos.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

}  // namespace stage::extension
