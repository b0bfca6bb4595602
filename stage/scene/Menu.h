#pragma once

#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Layer.h"

#include <cstdarg>
#include <string>

namespace stage {

class MenuItem;

// A window-sized layer of menu items with one touch listener. It follows one touch at a
// time: the touch belongs to the item it went down on, which is highlighted while the
// finger is over it and activated when the finger is lifted over it. Swallowing (the
// default) keeps a claimed touch from the listeners below; without swallowing the touch
// also reaches them, and dragging 10 points from where it went down gives the item up.
class Menu : public Layer {
public:
    enum class State { WAITING = 0, TRACKING_TOUCH = 1 };

    // An empty menu.
    static Menu* create();
    // The items up to the first null argument.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    // Each item is added with its index as z order. Null when the menu cannot be made.
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    Menu() = default;
    ~Menu() override;

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);
    // Replaces the menu's listeners by one touch listener that swallows or not.
    void resetTouchEventListener(bool swallow);

    // ---- added virtual operations ----
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    // ---- alignment (positions relative to the menu's origin, in points) ----
    // Top to bottom, 5 points apart.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    // Left to right, 5 points apart.
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // `counts` gives the number of items in each row, top row first (each read as an
    // integer; 0 or less makes a row of one item). Items the counts do not reach stay
    // where they are.
    void alignItemsInColumnsWithArray(const ValueVector& counts);
    // `counts` gives the number of items in each column, left column first; otherwise as
    // above.
    void alignItemsInRowsWithArray(const ValueVector& counts);

    // The topmost visible, enabled item under the touch, or null.
    MenuItem* getItemForTouch(Touch* touch);

    // ---- Node and Layer overrides ----
    // Forgets the claimed item when it is removed.
    void removeChild(Node* child, bool cleanup = true) override;
    void onEnter() override;
    // Forgets the claimed item of a touch still going on, unselecting it when it is still
    // selected (so a touch never gives an item two "unselected").
    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    // "<Menu | Tag = %d>"
    std::string getDescription() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    State getState() const { return _state; }
    // The item of the current (or last) touch; null when none or given up.
    MenuItem* getSelectedItem() const { return _selectedItem; }
    bool isSwallowsTouchesMode() const { return _swallowsTouchesMode; }

protected:
    // The touch's world position, taken through the menu's space as the start point is.
    Vec2 touchPoint(Touch* touch) const;

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;  // a child, not retained
    bool _swallowsTouchesMode = false;
    Vec2 _touchStartPoint;
};

}  // namespace stage
