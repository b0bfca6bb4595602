/*
 * Implements the base behaviour of widgets: touch, a single program-wide focus, sizes and
 * positions relative to the parent, and cloning. A touch listener feeds the touch handlers, which
 * keep the highlight state, tell the parent widgets about began, moved and ended touches, and then
 * call the touch callback. Size changes go through setContentSize and end in onSizeChanged, which
 * makes child widgets size themselves again, down the tree. Absolute and percentage values are
 * kept side by side, and the size and position types decide which one is derived from the other.
 */
#include "stage/ui/Widget.h"

#include <algorithm>

#include "stage/foundation/EventFocus.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/ui/FocusNavigationController.h"
#include "stage/ui/Layout.h"

#include <cmath>
#include <new>

namespace stage::ui {

namespace {

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const Size& s) { return std::isfinite(s.width) && std::isfinite(s.height); }

// numerator / denominator, or 0 where the denominator is not above 0 or the quotient is
// not finite.
float fraction(float numerator, float denominator) {
    // The negated test also catches a NaN denominator. Example: 50 over 200 gives 0.25, while 50
    // over 0 gives 0.
    if (!(denominator > 0)) return 0;
    const float q = numerator / denominator;
    return std::isfinite(q) ? q : 0;
}

// Keeps a widget alive across a touch handler, whatever the handler's callbacks and
// interception hooks do to the tree.
class Holder {
public:
    // The destructor releases only after the handler's return value has been computed, so the
    // widget may be destroyed there but not earlier.
    explicit Holder(Widget* widget) : _widget(widget) { _widget->retain(); }
    ~Holder() { _widget->release(); }
    // A copied holder would release twice for one retain.
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    Widget* _widget;
};

}  // namespace

// Not retained: the destructor resets this pointer when the focused widget goes away.
Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Widget::~Widget() {
    // Each registered address is written to here, so a holder that goes away before the widget
    // must first call removeWeakHolder.
    for (Widget** holder : _weakHolders) *holder = nullptr;
    // The listener's handlers capture this as a raw pointer, so the listener has to leave the
    // dispatcher before the widget is gone.
    setTouchEnabled(false);
    if (this == _focusedWidget) {
        // The focused widget takes the navigation controller with it; enableDpadNavigation(true)
        // creates a new one.
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
        _focusedWidget = nullptr;
    } else if (_focusNavigationController && _focusNavigationController->getFirstFocusedWidget() == this) {
        // The starting widget is not retained and need not hold the focus (a layout the
        // last search ended on): it must not outlive this widget as a pointer.
        _focusNavigationController->setFirstFocusedWidget(nullptr);
    }
    _layoutParameterDictionary.clear();
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    // Comes before the steps below because they call virtual hooks, such as
    // getVirtualRendererSize, whose overrides may need the renderer.
    initRenderer();
    setBright(true);
    // dispatchFocusEvent calls this function object, and the default reaches setFocused through
    // onFocusChange. If neither side's handler does that, the focus flags and the focused widget
    // stay as they were.
    onFocusChanged = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Widget::onEnter() {
    // The children size themselves as they enter, right after this: carrying the size down
    // to them now as well would size each subtree once more per ancestor that enters.
    _sizingOnEnter = true;
    updateSizeAndPosition();
    _sizingOnEnter = false;
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // Ends the per-frame update that subclasses such as TextField schedule when they enter.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Returning here also puts off adaptRenderers, so renderer changes made while hidden wait
    // until the widget is visible again.
    if (!_visible) return;
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// --- state

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // setBrightStyle ignores a style that is already stored. Without this reset, a widget
        // disabled while its style was NORMAL would keep its disabled look when made bright again.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (_brightStyle) {
        case BrightStyle::NORMAL: onPressStateChangedToNormal(); break;
        case BrightStyle::HIGHLIGHT: onPressStateChangedToPressed(); break;
        default: break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    // Recorded even when the widget is not bright, because onTouchEnded reads it to choose between
    // ENDED and CANCELED.
    _highlight = highlight;
    if (!_bright) {
        onPressStateChangedToDisabled();
    } else {
        setBrightStyle(highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    }
}

// --- focus

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (!_focusNavigationController) {
            _focusNavigationController = new FocusNavigationController();
            // A controller created after a widget took the focus starts from that widget.
            if (_focusedWidget) _focusNavigationController->setFirstFocusedWidget(_focusedWidget);
        }
        _focusNavigationController->enableFocusNavigation(true);
    } else {
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
    }
}

void Widget::setFocused(bool focus) {
    _focused = focus;
    // Losing the focus clears only the widget's own flag; the shared pointer stays until another
    // widget gains the focus or this one is destroyed.
    if (!focus) return;
    _focusedWidget = this;
    if (_focusNavigationController) _focusNavigationController->setFirstFocusedWidget(this);
}

void Widget::requestFocus() {
    if (this == _focusedWidget) return;
    dispatchFocusEvent(_focusedWidget, this);
}

void Widget::onFocusChange(Widget* lost, Widget* gained) {
    if (lost) lost->setFocused(false);
    if (gained) gained->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* lost, Widget* gained) {
    // The caller may name a widget without the focus, as findNextFocusedWidget can when it passes
    // itself; the recorded focus holder then takes its place.
    if (lost && !lost->isFocused()) lost = _focusedWidget;
    if (gained == lost) return;
    // Both stay alive through the callbacks and listeners, which may remove them.
    if (gained) gained->retain();
    if (lost) lost->retain();
    // Both handlers receive the same pair, so the default handler may run twice with the same
    // result. The focus event goes out after them.
    if (gained && gained->onFocusChanged) gained->onFocusChanged(lost, gained);
    if (lost && lost->onFocusChanged) lost->onFocusChanged(lost, gained);
    EventFocus event(lost, gained);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) dispatcher->dispatchEvent(&event);
    if (lost) lost->release();
    if (gained) gained->release();
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // The hook takes precedence over the layout search. It is called once as a test and again for
    // the result, so it should answer the same both times.
    if (onNextFocusedWidget && onNextFocusedWidget(direction)) {
        Widget* next = onNextFocusedWidget(direction);
        dispatchFocusEvent(this, next);
        return next;
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    // The search goes on from a focused widget or from a layout as the current one; otherwise it
    // stays where it is.
    if (!isFocused() && !currentLayout) return current;
    if (auto* parent = dynamic_cast<Layout*>(getParent())) return parent->findNextFocusedWidget(direction, current);
    // The outermost layout starts over inside itself.
    if (currentLayout) return currentLayout->findNextFocusedWidget(direction, current);
    return current;
}

// --- touch

void Widget::setTouchEnabled(bool enabled) {
    // Returning on an unchanged value keeps the widget to one listener and makes the destructor's
    // call do nothing when touch is already off.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        STAGE_SAFE_RETAIN(_touchListener);
        _touchListener->setSwallowTouches(true);
        // Each handler holds the widget for its whole run: a callback or an ancestor's
        // interception hook may drop the last other reference to it.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) {
            Holder hold(this);
            return onTouchBegan(touch, event);
        };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) {
            Holder hold(this);
            onTouchMoved(touch, event);
        };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) {
            Holder hold(this);
            onTouchEnded(touch, event);
        };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) {
            Holder hold(this);
            onTouchCancelled(touch, event);
        };
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        if (_eventDispatcher && _touchListener) _eventDispatcher->removeEventListener(_touchListener);
        STAGE_SAFE_RELEASE_NULL(_touchListener);
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Testing in the widget's own space keeps the rectangle upright even when the widget is
    // rotated or scaled.
    const Vec2 nodePoint = convertToNodeSpace(worldPoint);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(nodePoint);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    Layout* clippingParent = nullptr;
    // Finds the nearest clipping layout; the recursive call below continues from there, so the
    // point must lie inside each clipping layout on the way up. The walk ends at the first parent
    // that is not a widget.
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent) return true;
    if (!clippingParent->hitTest(worldPoint)) return false;
    return clippingParent->isClippingParentContainsPoint(worldPoint);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    _hitted = false;
    if (isVisible() && isEnabled()) {
        bool ancestorsEnabled = true;
        // The enabled check looks at ancestor widgets, even across plain nodes in between, while
        // the visibility check below looks at every ancestor node.
        for (Widget* w = getAncensterWidget(this); w; w = getAncensterWidget(w)) {
            if (!w->isEnabled()) {
                ancestorsEnabled = false;
                break;
            }
        }
        bool ancestorsVisible = true;
        for (Node* n = getParent(); n; n = n->getParent()) {
            if (!n->isVisible()) {
                ancestorsVisible = false;
                break;
            }
        }
        if (ancestorsEnabled && ancestorsVisible) {
            _touchBeganPosition = touch->getLocation();
            if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition)) _hitted = true;
        }
    }
    if (!_hitted) return false;
    setHighlighted(true);
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger: it goes off outside the widget and comes back on return.
    setHighlighted(hitTest(_touchMovePosition));
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    _touchEndPosition = touch->getLocation();
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    // Read after the parents were told and before the highlight is cleared: a parent that removed
    // the highlight in its interception hook turns this release into CANCELED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch*, Event*) {
    // Unlike the other three handlers, this one does not inform the parent widgets.
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The base version only passes the event upwards, so an override that wants ancestors to hear
    // of it must call it.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::emit(TouchEventType type) {
    retain();
    if (_touchEventCallback) _touchEventCallback(this, type);
    release();
}

void Widget::pushDownEvent() { emit(TouchEventType::BEGAN); }
void Widget::moveEvent() { emit(TouchEventType::MOVED); }
void Widget::releaseUpEvent() { emit(TouchEventType::ENDED); }
void Widget::cancelUpEvent() { emit(TouchEventType::CANCELED); }

Widget* Widget::getWidgetParent() { return dynamic_cast<Widget*>(getParent()); }

// Unlike getWidgetParent, this skips plain nodes until it finds a widget.
Widget* Widget::getAncensterWidget(Node* node) {
    if (!node) return nullptr;
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
    }
    return nullptr;
}

// --- size and position

Size Widget::referenceSize() const {
    const Node* parent = getParent();
    // A zero size makes fraction return 0, so a widget without a parent gets zero percentages.
    return parent ? parent->getContentSize() : Size::ZERO;
}

void Widget::setContentSize(const Size& contentSize) {
    if (!finite(contentSize)) return;
    ProtectedNode::setContentSize(contentSize);
    // Keeps the requested size even when _ignoreSize makes the renderer's size the actual one, so
    // that ignoreContentAdaptWithSize(false) can apply it later.
    _customSize = contentSize;
    if (_ignoreSize) ProtectedNode::setContentSize(getVirtualRendererSize());
    if (_running) {
        const Size reference = referenceSize();
        // Example: a custom size of 50x20 in a 200x100 parent gives (0.25, 0.2).
        _sizePercent = Vec2(fraction(_customSize.width, reference.width), fraction(_customSize.height, reference.height));
    }
    if (!_sizeChangeHeld) onSizeChanged();
}

// For callers that still have fields to correct after the resize: they call onSizeChanged
// themselves once, so children are not sized twice. Restoring the previous value, not false, lets
// such calls nest.
void Widget::setContentSizeHoldingChange(const Size& contentSize) {
    const bool held = _sizeChangeHeld;
    _sizeChangeHeld = true;
    setContentSize(contentSize);
    _sizeChangeHeld = held;
}

void Widget::setSizePercent(const Vec2& percent) {
    if (!finite(percent)) return;
    _sizePercent = percent;
    Size cSize = _customSize;
    if (_running) {
        const Size reference = referenceSize();
        const Size scaled(reference.width * percent.x, reference.height * percent.y);
        // When the widget is not running or the product is not finite, the custom size stays as it
        // was.
        if (finite(scaled)) cSize = scaled;
    }
    setContentSizeHoldingChange(_ignoreSize ? getVirtualRendererSize() : cSize);
    // setContentSize has just stored its argument as the custom size, which is the renderer's size
    // while _ignoreSize is on, so the intended size is put back.
    _customSize = cSize;
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    setContentSizeHoldingChange(_ignoreSize ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::updateContentSizeWithTextureSize(const Size& size) {
    // While _ignoreSize is on, setContentSize still takes the actual size from
    // getVirtualRendererSize; the size given here ends up in _customSize.
    setContentSizeHoldingChange(_ignoreSize ? size : _customSize);
    onSizeChanged();
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(referenceSize()); }

void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
        case SizeType::ABSOLUTE:
            setContentSizeHoldingChange(_ignoreSize ? getVirtualRendererSize() : _customSize);
            // Derived again from the parentSize argument, which may differ from the parent's
            // current size that setContentSize used.
            _sizePercent = Vec2(fraction(_customSize.width, parentSize.width),
                                fraction(_customSize.height, parentSize.height));
            break;
        case SizeType::PERCENT: {
            const Size cSize(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
            // A product that is not finite leaves the earlier size in place.
            if (finite(cSize)) {
                setContentSizeHoldingChange(_ignoreSize ? getVirtualRendererSize() : cSize);
                _customSize = cSize;
            }
            break;
        }
    }
    onSizeChanged();

    Vec2 absolutePosition = getPosition();
    switch (_positionType) {
        case PositionType::ABSOLUTE:
            // One empty dimension clears both position percentages, whereas size percentages are
            // judged axis by axis.
            if (parentSize.width <= 0 || parentSize.height <= 0) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(fraction(absolutePosition.x, parentSize.width),
                                        fraction(absolutePosition.y, parentSize.height));
            }
            break;
        case PositionType::PERCENT:
            // Example: (0.5, 0.25) in a 400x300 parent gives the position (200, 75).
            absolutePosition = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
            break;
    }
    setPosition(absolutePosition);
}

void Widget::onSizeChanged() {
    if (_sizingOnEnter) return;
    for (Node* child : getChildren()) {
        // Each child widget ends in its own onSizeChanged, which carries the change further down.
        // Plain nodes are skipped, and so are widgets beneath them.
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition();
    }
}

void Widget::setPosition(const Vec2& pos) {
    if (!finite(pos)) return;
    // Until the widget runs inside a widget parent, a stored percentage survives this call;
    // copyProperties relies on that when it sets the position after the percentage.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            if (parentSize.width <= 0 || parentSize.height <= 0) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(fraction(pos.x, parentSize.width), fraction(pos.y, parentSize.height));
            }
        }
    }
    ProtectedNode::setPosition(pos);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (!finite(percent)) return;
    _positionPercent = percent;
    // Otherwise the percentage is only stored, and updateSizeAndPosition applies it if the
    // position type is PERCENT.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

// Example: x 100, anchor 0.5 and width 40 give a left boundary of 80 and a right one of 120; scale
// is not counted.
float Widget::getLeftBoundary() const { return getPosition().x - getAnchorPoint().x * _contentSize.width; }
float Widget::getBottomBoundary() const { return getPosition().y - getAnchorPoint().y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

Vec2 Widget::getWorldPosition() const {
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

// --- layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    // Keyed by layout type, so parameters of different types are kept side by side and the one set
    // last becomes current.
    _layoutParameterDictionary.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

// --- flips

void Widget::setFlippedX(bool flipped) {
    _flippedX = flipped;
    updateFlippedX();
}

void Widget::setFlippedY(bool flipped) {
    _flippedY = flipped;
    updateFlippedY();
}

// --- cloning

Widget* Widget::createCloneInstance() { return Widget::create(); }

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        // Children that are not widgets are left out of the clone; a child whose copy cannot be
        // created is skipped with its whole subtree.
        if (!widget) continue;
        Widget* copy = widget->createCloneInstance();
        if (!copy) continue;
        copy->copyProperties(widget);
        copy->copyClonedWidgetChildren(widget);
        addChild(copy);
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Assigned directly because ignoreContentAdaptWithSize would resize the copy at once.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // setContentSize stored the model's actual size as the custom size, so the model's own custom
    // size replaces it.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    // Runs after the common properties because overrides may depend on them, as VideoPlayer does
    // on visibility.
    copySpecialProperties(model);
    // Cloned so that the two widgets do not share parameter objects.
    for (const auto& entry : model->_layoutParameterDictionary) setLayoutParameter(entry.second->clone());
    // The map's order is not the order the parameters were set in: the clone's current
    // kind is the source's, not whichever came last.
    if (_layoutParameterDictionary.at(static_cast<int>(model->_layoutParameterType)))
        _layoutParameterType = model->_layoutParameterType;
    onSizeChanged();
}

void Widget::addWeakHolder(Widget** holder) {
    // Registering an address twice keeps one entry, so a single removeWeakHolder is enough.
    if (holder != nullptr && std::find(_weakHolders.begin(), _weakHolders.end(), holder) == _weakHolders.end())
        _weakHolders.push_back(holder);
}

void Widget::removeWeakHolder(Widget** holder) {
    _weakHolders.erase(std::remove(_weakHolders.begin(), _weakHolders.end(), holder), _weakHolders.end());
}

}  // namespace stage::ui
