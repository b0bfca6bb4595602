/*
 * Keeps its own page list beside the child list and turns drags, releases and frame updates into
 * moves of the whole row. Changes to pages or size set a dirty flag; doLayout then places the
 * pages around the current index and caches the first and last page, without which scrollPages
 * refuses to move. Drags come from the view's own touch handlers or, for a touched child, through
 * interceptTouchEvent. A release picks a target with scrollToPage, and update drives autoScroll
 * until the row arrives and the callback runs.
 */
#include "stage/ui/PageView.h"

#include "stage/foundation/Touch.h"

#include <cmath>

namespace stage::ui {

namespace {
// A snap covers its distance in this many seconds, at constant speed.
constexpr float kSnapTime = 0.2f;
}  // namespace

ObjectFactory::TInfo PageView::__Type("PageView", &PageView::createInstance);

PageView* PageView::create() {
    auto* view = new PageView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* PageView::createInstance() { return PageView::create(); }

PageView::PageView() { Widget::setTouchEnabled(true); }

PageView::~PageView() {
    _eventCallback = nullptr;
    _pages.clear();
}

bool PageView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter() {
    Layout::onEnter();
    // Snaps advance in update, so without this a released row would stay where the drag left it.
    scheduleUpdate();
}

// --- pages

void PageView::pagesChanged() {
    _leftBoundaryChild = nullptr;
    _rightBoundaryChild = nullptr;
    _doLayoutDirty = true;
}

void PageView::addPage(Layout* page) {
    if (!page || _pages.contains(page)) return;
    addChild(page);
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int index) {
    if (index < 0 || !page || _pages.contains(page)) return;
    if (index < _pages.size()) {
        _pages.insert(index, page);
        addChild(page);
    } else {
        addPage(page);
    }
    _doLayoutDirty = true;
}

void PageView::addWidgetToPage(Widget* widget, ssize_t index, bool forceCreate) {
    // A negative index returns here even with forceCreate. With two pages, index 7 and
    // forceCreate, the new page gets index 2.
    if (!widget || index < 0) return;
    if (Layout* page = getPage(index)) {
        page->addChild(widget);
    } else if (forceCreate) {
        Layout* page = Layout::create();
        page->setContentSize(_contentSize);
        page->addChild(widget);
        addPage(page);
    }
}

void PageView::removePage(Layout* page) {
    if (!page || !_pages.contains(page)) return;
    // The page leaves the children while _pages still holds a reference, so the pointer stays
    // valid for eraseObject.
    removeChild(page, true);
    _pages.eraseObject(page);
    pagesChanged();
}

void PageView::removePageAtIndex(ssize_t index) {
    if (Layout* page = getPage(index)) removePage(page);
}

void PageView::removeAllPages() {
    for (Layout* page : _pages) removeChild(page, true);
    _pages.clear();
    pagesChanged();
}

Layout* PageView::getPage(ssize_t index) const {
    if (index < 0 || index >= _pages.size()) return nullptr;
    return _pages.at(index);
}

// --- layout

void PageView::doLayout() {
    if (!_doLayoutDirty) return;
    const float width = _contentSize.width;
    if (_pages.empty()) {
        _curPageIdx = 0;
    } else {
        // Removals can leave the index past the end: index 4 with three pages becomes 2.
        if (_curPageIdx > _pages.size() - 1) _curPageIdx = _pages.size() - 1;
        // Offsets count from the current page, which also drops any drag offset: at width 320 with
        // page 1 current, three pages land at -320, 0 and 320.
        for (ssize_t i = 0; i < _pages.size(); ++i)
            _pages.at(i)->setPosition(Vec2(static_cast<float>(i - _curPageIdx) * width, 0.0f));
    }
    for (Layout* page : _pages) page->setContentSize(_contentSize);
    _leftBoundaryChild = _pages.empty() ? nullptr : _pages.front();
    _rightBoundaryChild = _pages.empty() ? nullptr : _pages.back();
    _doLayoutDirty = false;
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

// --- moving

void PageView::movePages(float offset) {
    for (Layout* page : _pages) page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
}

bool PageView::scrollPages(float offset) {
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild) return false;
    float realOffset = offset;
    bool whole = true;
    if (_touchMoveDirection == MoveDirection::RIGHT) {
        const float left = _leftBoundaryChild->getLeftBoundary();
        // With the first page's left edge at -30, a boundary of 0 and an offset of 50, the row
        // moves only 30. Landing exactly on the boundary also counts as clamped.
        if (left + offset >= _leftBoundary) {
            realOffset = _leftBoundary - left;
            whole = false;
        }
    } else {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + offset <= _rightBoundary) {
            realOffset = _rightBoundary - right;
            whole = false;
        }
    }
    movePages(realOffset);
    return whole;
}

void PageView::scrollToPage(ssize_t index) {
    Layout* page = getPage(index);
    if (!page) return;
    // The index changes before the row arrives, so getCurPageIndex already names the target during
    // the snap.
    _curPageIdx = index;
    const float x = page->getPosition().x;
    // The signed distance brings the page to x = 0: a page at 320 gives -320, 1600 points per
    // second and LEFT. A page already at 0 gives distance 0, and the next update ends the snap and
    // still sends the event.
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kSnapTime;
    _autoScrollDirection = x < 0 ? MoveDirection::RIGHT : MoveDirection::LEFT;
    _isAutoScrolling = true;
}

void PageView::update(float dt) {
    if (_isAutoScrolling) autoScroll(dt);
}

// The remaining distance shrinks towards zero and the last step uses exactly what is left, so the
// row doesn't overshoot: from -200 with steps of 80 the offsets are -80, -80 and -40.
void PageView::autoScroll(float dt) {
    const float step = _autoScrollSpeed * dt;
    float offset = 0;
    if (_autoScrollDirection == MoveDirection::RIGHT) {
        if (_autoScrollDistance - step <= 0) {
            offset = _autoScrollDistance;
            _autoScrollDistance = 0;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            offset = step;
        }
    } else {
        if (_autoScrollDistance + step >= 0) {
            offset = _autoScrollDistance;
            _autoScrollDistance = 0;
            _isAutoScrolling = false;
        } else {
            _autoScrollDistance += step;
            offset = -step;
        }
    }
    scrollPages(offset);
    // Sent after the flag is cleared, so the callback may call scrollToPage and start a new snap.
    // It also follows a snap back to the same page.
    if (!_isAutoScrolling) pageTurningEvent();
}

void PageView::pageTurningEvent() {
    if (_eventCallback) _eventCallback(this, EventType::TURNING);
}

// --- touch

bool PageView::onTouchBegan(Touch* touch, Event* event) { return Widget::onTouchBegan(touch, event); }

void PageView::onTouchMoved(Touch* touch, Event*) {
    handleMoveLogic(touch);
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(touch);
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    handleReleaseLogic(touch);
}

void PageView::handleMoveLogic(Touch* touch) {
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    if (offset < 0) {
        _touchMoveDirection = MoveDirection::LEFT;
    } else if (offset > 0) {
        _touchMoveDirection = MoveDirection::RIGHT;
    }
    scrollPages(offset);
}

// Measures the drag by how far the current page sits from x = 0. At width 320, x = -200 on page 1
// starts a snap to page 2, which then stands at 120; x = -100 snaps back.
void PageView::handleReleaseLogic(Touch*) {
    Layout* page = getPage(_curPageIdx);
    if (!page) return;
    const float x = page->getPosition().x;
    const float half = _contentSize.width / 2.0f;
    // Inclusive: exactly half a width turns the page.
    if (x <= -half) {
        if (_curPageIdx < _pages.size() - 1) {
            scrollToPage(_curPageIdx + 1);
        } else {
            scrollPages(-x);
        }
    } else if (x >= half) {
        if (_curPageIdx > 0) {
            scrollToPage(_curPageIdx - 1);
        } else {
            scrollPages(-x);
        }
    } else {
        scrollToPage(_curPageIdx);
    }
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    switch (event) {
        case TouchEventType::BEGAN: break;
        case TouchEventType::MOVED:
            // Measured from the touch's start, so a small wobble leaves the child pressed: with an
            // offset of 5 and a start at 100, 105 does nothing and 106 drags the row.
            if (std::fabs(sender->getTouchBeganPosition().x - touch->getLocation().x) > _childFocusCancelOffset) {
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED: handleReleaseLogic(touch); break;
    }
}

// --- cloning

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copyClonedWidgetChildren(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    for (Layout* page : view->_pages) {
        // addPage puts the copy into _pages as well as the children; a plain addChild would leave
        // it outside the row.
        if (auto* copy = dynamic_cast<Layout*>(page->clone())) addPage(copy);
    }
}

void PageView::copySpecialProperties(Widget* widget) {
    auto* view = dynamic_cast<PageView*>(widget);
    if (!view) return;
    Layout::copySpecialProperties(widget);
    _eventCallback = view->_eventCallback;
}

}  // namespace stage::ui
