#pragma once

#include "stage/ui/Layout.h"

#include <functional>
#include <string>

namespace stage::ui {

// A clipping layout that shows a window onto a larger inner container. Children go into
// the inner container, which moves by drags, by inertia after a flick, by a 0.2 s bounce
// back from past an edge, and by timed or attenuated auto-scrolls and immediate jumps.
// Each frame `update` advances the auto-scroll, then the bounce, then the press time.
//
// Times and percents that are not finite are ignored; a time of 0 or less jumps straight
// to the destination, so no NaN reaches the container's position.
class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();

    ScrollView();
    ~ScrollView() override;

    bool init() override;
    std::string getDescription() const override { return "ScrollView"; }

    // --- inner container
    // Sizes below the view are raised to the view's size.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Layout* getInnerContainer() const { return _innerContainer; }

    virtual void setDirection(Direction dir) { _direction = dir; }
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    // --- animated scrolls over `time` seconds; attenuated ones decelerate to a stop at
    // the destination. The corner and two-axis forms act only with direction BOTH.
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percents: 0 is the top (left), 100 the bottom (right).
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    // --- immediate moves to the same destinations; no events.
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // Moves the container by a step, clamped at the edges (the bounce limits while bounce
    // is on). Raises SCROLLING, and the edge event when it clamps; false when it clamped.
    virtual bool scrollChildren(float dx, float dy);

    // --- children act on the inner container
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // The inner container lays out the children; this only clears the pass flag.
    void doLayout() override;

    void onEnter() override;
    void update(float dt) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    // Vertical and horizontal views let the inner container decide.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    bool isAutoScrolling() const { return _autoScroll; }
    bool isBouncing() const { return _bouncing; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void moveChildren(float dx, float dy);
    // Clamps a step of the edge at `edge` so that it stops on `limit`, reached moving up
    // or right (`rising`) or down or left; raises `event` and returns true when it clamps.
    bool clampEdge(float edge, float step, float limit, bool rising, EventType event, float* real);
    bool scrollChildrenVertical(float dx, float dy);
    bool scrollChildrenHorizontal(float dx, float dy);
    bool scrollChildrenBoth(float dx, float dy);
    bool bounceScrollChildren(float dx, float dy);
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    bool checkCustomScrollDestination(float* dx, float* dy);
    void checkBounceBoundary();
    bool checkNeedBounce();
    void startBounceChildren(float v);
    void stopBounceChildren();
    void stopAutoScrollChildren();
    void startAutoScrollChildrenWithDirection(const Vec2& dir, float v, bool attenuated, float acceleration);
    void startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated);
    void jumpToDestination(const Vec2& destination);
    void emitEvent(EventType type);

    // The destinations shared by the scroll and jump operations.
    enum class Target {
        BOTTOM,
        TOP,
        LEFT,
        RIGHT,
        TOP_LEFT,
        TOP_RIGHT,
        BOTTOM_LEFT,
        BOTTOM_RIGHT,
        PERCENT_VERTICAL,
        PERCENT_HORIZONTAL,
        PERCENT_BOTH
    };
    Vec2 destination(Target target, const Vec2& percent) const;
    bool targetAllowed(Target target, const Vec2& percent) const;
    void scrollTo(Target target, const Vec2& percent, float time, bool attenuated);
    void jumpTo(Target target, const Vec2& percent);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _bounceTopBoundary = 0;
    float _bounceBottomBoundary = 0;
    float _bounceLeftBoundary = 0;
    float _bounceRightBoundary = 0;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0;
    float _autoScrollOriginalSpeed = 0;
    float _autoScrollAcceleration = -1000;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    float _autoScrollDuration = 0;  // seconds asked for by the running timed scroll
    bool _bePressed = false;
    float _slidTime = 0;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0;
    bool _inertiaScrollEnabled = true;
    ccScrollViewCallback _eventCallback;
};

}  // namespace stage::ui
