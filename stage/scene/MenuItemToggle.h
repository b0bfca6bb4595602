#pragma once

#include "stage/foundation/Vector.h"
#include "stage/scene/MenuItem.h"

#include <cstdint>

namespace stage {

// A menu item that cycles through a list of sub-items, one step per activation, and
// shows the current one as its child (tag kCurrentItemTag) at its centre.
class MenuItemToggle : public MenuItem {
public:
    // The index while no sub-item is shown.
    static constexpr uint32_t kNoSelection = 0xFFFFFFFF;

    // No sub-items; autoreleased.
    static MenuItemToggle* create();

    // The cleanup of every sub-item before they are released.
    ~MenuItemToggle() override;

    // `item` (when not null) becomes the first sub-item and is shown.
    bool initWithItem(MenuItem* item);
    // Appends (retained); the shown item changes only with the index. Null is ignored.
    void addSubItem(MenuItem* item);

    // Nothing for the current index or an index past the sub-items.
    void setSelectedIndex(uint32_t index);
    uint32_t getSelectedIndex() const { return _selectedIndex; }
    // Null while the index names no sub-item.
    MenuItem* getSelectedItem() const;
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    void setSubItems(const Vector<MenuItem*>& items) { _subItems = items; }

    // Moves to the next sub-item (wrapping round), then activates as a menu item does.
    void activate() override;
    void selected() override;
    void unselected() override;
    // Also on every sub-item.
    void setEnabled(bool enabled) override;

protected:
    uint32_t _selectedIndex = kNoSelection;
    Vector<MenuItem*> _subItems;  // retained
};

}  // namespace stage
