/*
 * Shows one of several retained sub-items at a time and steps through them as the item is
 * activated. The shown child is changed in setSelectedIndex(), while highlight and enabled state
 * are handed on to the sub-items.
 */
#include "stage/scene/MenuItemToggle.h"

#include <new>

namespace stage {

MenuItemToggle* MenuItemToggle::create() {
    auto* item = new (std::nothrow) MenuItemToggle();
    if (item != nullptr && item->initWithItem(nullptr)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemToggle::~MenuItemToggle() {
    // Sub-items that are not shown are not children, so cleaning up the node tree does not reach
    // them; this loop does.
    for (MenuItem* item : _subItems) item->cleanup();
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
    initWithCallback(ccMenuCallback());
    if (item != nullptr) _subItems.pushBack(item);
    _selectedIndex = kNoSelection;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (item != nullptr) _subItems.pushBack(item);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return _selectedIndex < static_cast<uint64_t>(_subItems.size()) ? _subItems.at(_selectedIndex) : nullptr;
}

void MenuItemToggle::setSelectedIndex(uint32_t index) {
    // With an empty list index 0 is out of range as well, so create() leaves the index at
    // kNoSelection.
    if (index == _selectedIndex || index >= static_cast<uint64_t>(_subItems.size())) return;
    _selectedIndex = index;
    // Taken off without clean-up, so its actions survive until it is shown again.
    if (Node* shown = getChildByTag(kCurrentItemTag)) shown->removeFromParentAndCleanup(false);
    MenuItem* item = _subItems.at(index);
    addChild(item, 0, kCurrentItemTag);
    const Size size = item->getContentSize();
    setContentSize(size);
    item->setPosition(Vec2(size.width / 2, size.height / 2));
}

void MenuItemToggle::activate() {
    if (!_enabled) return;
    // With three items, index 2 goes to (2 + 1) % 3 = 0. kNoSelection + 1 wraps to 0 in unsigned
    // arithmetic, which gives the first item.
    if (!_subItems.empty()) setSelectedIndex((_selectedIndex + 1) % static_cast<uint32_t>(_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    MenuItem::setEnabled(enabled);
    // Hidden ones too, so each is in the right state when its turn comes.
    for (MenuItem* item : _subItems) item->setEnabled(enabled);
}

}  // namespace stage
