#pragma once

#include "stage/foundation/Vector.h"
#include "stage/ui/Layout.h"

#include <functional>
#include <string>

namespace stage::ui {

// A clipping layout holding full-size pages side by side in one horizontal row, showing
// one of them. A drag moves the row (never past the first or last page); on release the
// row snaps to the next or previous page when the current one moved at least half the
// view's width, else back, in 0.2 s at constant speed, and one event reports the turn.
class PageView : public Layout {
public:
    enum class EventType { TURNING };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static Ref* createInstance();

    PageView();
    ~PageView() override;

    bool init() override;
    std::string getDescription() const override { return "PageView"; }

    // Null pages and pages already present are ignored. Pages are retained.
    void addPage(Layout* page);
    // A negative index is ignored; one past the end appends.
    void insertPage(Layout* page, int index);
    // Adds `widget` to the page at `index`; when there is none and `forceCreate`, to a new
    // page of the view's size appended at the end (whatever the index).
    void addWidgetToPage(Widget* widget, ssize_t index, bool forceCreate);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    // Starts a 0.2 s snap to the page; out-of-range indexes are ignored.
    void scrollToPage(ssize_t index);
    ssize_t getCurPageIndex() const { return _curPageIdx; }
    Vector<Layout*>& getPages() { return _pages; }
    // Null outside 0 <= index < count.
    Layout* getPage(ssize_t index) const;

    void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }

    // Pages are always placed in a row: the layout type is fixed.
    void setLayoutType(Type) override {}
    Type getLayoutType() const override { return Type::ABSOLUTE; }
    void doLayout() override;

    void onEnter() override;
    void update(float dt) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    bool isAutoScrolling() const { return _isAutoScrolling; }

    static ObjectFactory::TInfo __Type;

protected:
    enum class MoveDirection { LEFT, RIGHT };

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // Moves the row by `offset` points, clamped so that the first page's left edge and the
    // last page's right edge stay inside the view; false when it clamped or could not move.
    virtual bool scrollPages(float offset);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void movePages(float offset);
    void autoScroll(float dt);
    void pageTurningEvent();
    // Forgets the boundary pages (they may be released) and asks for a layout pass.
    void pagesChanged();

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0;
    float _autoScrollSpeed = 0;
    MoveDirection _autoScrollDirection = MoveDirection::LEFT;
    ssize_t _curPageIdx = 0;
    Vector<Layout*> _pages;
    MoveDirection _touchMoveDirection = MoveDirection::LEFT;
    Widget* _leftBoundaryChild = nullptr;   // the first page after the last layout pass
    Widget* _rightBoundaryChild = nullptr;  // the last page after the last layout pass
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _childFocusCancelOffset = 5.0f;
    ccPageViewCallback _eventCallback;
};

}  // namespace stage::ui
