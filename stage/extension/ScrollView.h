#pragma once

#include "stage/actions/ActionTweenDelegate.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Layer.h"

#include <string>
#include <vector>

namespace stage::extension {

class ScrollView;

// Hears every change of a scroll view's position or zoom.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
    virtual void scrollViewDidZoom(ScrollView* view) = 0;
};

// A window (the view) onto a larger node (the container) that the user drags, with
// deceleration, an elastic zone past the edges, bounce back, two-finger zoom and clipping
// of everything drawn to the view rectangle.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    // Null when initialisation fails.
    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    ScrollView();
    ~ScrollView() override;

    // Null container: a layer anchored at (0, 0). A negative or NaN size counts as 0.
    bool initWithViewSize(Size size, Node* container = nullptr);
    bool init() override;

    // ---- offsets ----
    // NaN components are refused.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float duration);
    // NaN scales are refused; the result stays within the zoom limits.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float duration);
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();

    bool isNodeVisible(Node* node);
    void pause(Ref* sender);
    void resume(Ref* sender);

    // One-by-one, not swallowing; off clears the drag state and the held touches.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }

    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }

    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);

    Node* getContainer() { return _container; }
    // Null is ignored; otherwise every child goes and the container takes their place.
    void setContainer(Node* container);

    Direction getDirection() const { return _direction; }
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }

    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }

    void updateInset();
    // The view rectangle in world coordinates, through every ancestor's scale.
    Rect getViewRect();

    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }

    // ---- overrides ----
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;

    // ---- added ----
    virtual void setDirection(Direction direction) { _direction = direction; }
    // Each step of the "zoomScale" tween.
    void updateTweenAction(float value, const std::string& key) override;

protected:
    void replaceContainer(Node* container);
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void onBeforeDraw();
    void onAfterDraw();
    // The distance of two touches in the container's space.
    float touchDistanceInContainer(Touch* a, Touch* b);

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0;
    Vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0;
    float _maxScale = 0;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

}  // namespace stage::extension
