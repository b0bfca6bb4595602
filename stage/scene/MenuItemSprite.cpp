/*
 * Keeps up to three image nodes as children of a menu item and decides by their visibility which
 * one is seen. The image setters swap a child through replaceImage() and then let
 * updateImagesVisibility() pick the normal or the disabled image, while selected() and
 * unselected() switch the highlight on and off.
 */
#include "stage/scene/MenuItemSprite.h"

#include "stage/foundation/Log.h"

#include <new>

namespace stage {

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
    return create(normalSprite, selectedSprite, disabledSprite, ccMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const ccMenuCallback& callback) {
    // A failed allocation gives null, and delete on null does nothing, so both kinds of failure
    // end in the same two lines.
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item != nullptr && item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const ccMenuCallback& callback) {
    initWithCallback(callback);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage != nullptr) setContentSize(_normalImage->getContentSize());
    // The images are children, so a tint or opacity set on the item reaches them through these two
    // cascades.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// `slot` refers to one of the three image members, which hold no reference of their own: an image
// lives by being a child, and removeChild() may destroy the old one.
bool MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
    if (image == slot) return false;
    // A node has one parent: an image already shown elsewhere (or in another slot of
    // this item) would be a child twice.
    if (image != nullptr && image->getParent() != nullptr) {
        log("MenuItemSprite: an image that already has a parent is not taken");
        return false;
    }
    if (image != nullptr) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (slot != nullptr) removeChild(slot, true);
    slot = image;
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!replaceImage(_normalImage, image, kNormalTag)) return;
    if (_normalImage != nullptr) setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (replaceImage(_selectedImage, image, kSelectedTag)) updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (replaceImage(_disabledImage, image, kDisabledTag)) updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image no visibility is changed here.
    if (_normalImage == nullptr) return;
    if (_disabledImage != nullptr) _disabledImage->setVisible(false);
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (_normalImage == nullptr) return;
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr) _selectedImage->setVisible(false);
    if (_disabledImage != nullptr) _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The base class goes first, because updateImagesVisibility() reads _enabled.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Disabled without a disabled image gives showDisabled false, so the normal image stays. The
// selected image is hidden here in every case; selected() shows it again.
void MenuItemSprite::updateImagesVisibility() {
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    if (_normalImage != nullptr) _normalImage->setVisible(!showDisabled);
    if (_selectedImage != nullptr) _selectedImage->setVisible(false);
    if (_disabledImage != nullptr) _disabledImage->setVisible(showDisabled);
}

}  // namespace stage
