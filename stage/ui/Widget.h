#pragma once

#include "stage/foundation/Map.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/scene/ProtectedNode.h"
#include "stage/ui/LayoutParameter.h"
#include "stage/ui/LayoutParameterProtocol.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}  // namespace stage

namespace stage::ui {

// The base of every widget: a node whose renderers live in the protected child list.
// Adds an enabled flag and a bright/highlight state (three hooks subclasses override to
// change their look), touch handling through one swallowing one-by-one listener per
// widget with an interception chain through the widget parents, a size model (custom
// size, percent size, content adaptation to the renderer), absolute or percent positions
// resolved against the parent while running, layout parameters by kind, and cloning.
//
// Sizes, percents and positions that are not finite (NaN, infinity) are ignored: the
// widget keeps what it had, so no NaN reaches a position.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE, PERCENT };
    enum class SizeType { ABSOLUTE, PERCENT };
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;

    static Widget* create();

    Widget() = default;
    ~Widget() override;

    bool init() override;
    std::string getDescription() const override { return "Widget"; }

    // --- state
    // Stores the flag only; a disabled widget (or one below a disabled widget) takes no touch.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // --- focus: one widget of the program holds it; the direction keys move it while
    // direction-pad navigation is on.
    class FocusNavigationController;

    // Creates (true) or deletes (false) the navigation controller and its key listener.
    static void enableDpadNavigation(bool enable);
    // true also makes this the focused widget and the controller's starting widget;
    // false only clears the flag.
    void setFocused(bool focus);
    bool isFocused() const { return _focused; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    bool isFocusEnabled() const { return _focusEnabled; }
    // Moves the focus here (one focus event); nothing when this widget has it already.
    void requestFocus();
    // The widget holding the focus, or null. Not retained.
    static Widget* getCurrentFocusedWidget() { return _focusedWidget; }
    // The default focus-change callback: clears `lost`, focuses `gained` (either may be null).
    void onFocusChange(Widget* lost, Widget* gained);
    // Calls both widgets' focus-change callbacks and dispatches an EventFocus; nothing when
    // the two are the same. A `lost` that is not focused stands for the focused widget.
    void dispatchFocusEvent(Widget* lost, Widget* gained);
    // The widget that should take the focus when moving from `current`, or null.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);

    // Called with (lost, gained) on both widgets of a focus change; init binds onFocusChange.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Chooses the next focused widget itself when it returns one (it is then called twice).
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // --- touch
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Replaces the touch callback; it gets this widget and the event (began, moved, ended,
    // canceled) and may remove the widget.
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    // Whether `worldPoint` lies in the content rectangle (edges included).
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Whether every clipping layout on the widget-parent chain contains `worldPoint`.
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Called by a descendant for each stage of its touch; the base passes it up.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    // Whether the last touch-began test took the touch.
    bool isHit() const { return _hitted; }

    // The parent when it is a widget, else null.
    Widget* getWidgetParent();
    // The nearest ancestor of `node` that is a widget, else null.
    static Widget* getAncensterWidget(Node* node);

    // --- size and position
    void setContentSize(const Size& contentSize) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    // Fractions of the parent's content size; applied while running.
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    // true: the content size follows the renderer, not the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    void setPosition(const Vec2& pos) override;
    using ProtectedNode::setPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }

    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    Vec2 getWorldPosition() const;

    // --- layout parameters: one per kind; the last one set is the current one. Null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // --- flips
    virtual void setFlippedX(bool flipped);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flipped);
    virtual bool isFlippedY() const { return _flippedY; }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // A pointer to this widget held without a reference (an animation's target): the
    // widget sets it to null when it is destroyed. The holder removes it when it goes first.
    void addWeakHolder(Widget** holder);
    void removeWeakHolder(Widget** holder);

    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // --- cloning: a new widget of the same class with the same state and widget children
    // (plain node children are not cloned). Autoreleased.
    Widget* clone();
    void copyProperties(Widget* model);

    void onEnter() override;
    void onExit() override;
    // Adapts the renderers, then visits like a protected node; nothing when invisible.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}
    virtual void adaptRenderers() {}
    // For subclasses after loading a texture of `size`.
    void updateContentSizeWithTextureSize(const Size& size);
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget*) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _ignoreSize = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;  // retained
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;

    // Class-wide focus state; neither is retained (destructors clear them).
    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;

private:
    std::vector<Widget**> _weakHolders;

    // setContentSize without its size-change hook: for callers that change more of the size
    // state afterwards and then run the hook once themselves. Each size change then reaches
    // the children once, not twice per level of nesting.
    void setContentSizeHoldingChange(const Size& contentSize);

    // Set while setContentSize must leave out the hook (see above).
    bool _sizeChangeHeld = false;
    // Set while onEnter sizes this widget; its children size themselves as they enter.
    bool _sizingOnEnter = false;

    // The content size of the widget parent, else of the plain parent, for percents.
    Size referenceSize() const;
    void emit(TouchEventType type);
};

}  // namespace stage::ui
