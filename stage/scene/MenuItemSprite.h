#pragma once

#include "stage/scene/MenuItem.h"

namespace stage {

// A menu item that shows one of three image nodes: the normal one, the selected one
// while highlighted, the disabled one while disabled. Each image is a child of the item
// (tags 1, 2 and 3, anchored at the lower-left corner); an image that already has a
// parent is refused with a log line.
class MenuItemSprite : public MenuItem {
public:
    static constexpr int kNormalTag = 1;
    static constexpr int kSelectedTag = 2;
    static constexpr int kDisabledTag = 3;

    // Any image may be null; autoreleased.
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const ccMenuCallback& callback);

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const ccMenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    // The item takes the normal image's content size.
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // ---- added virtual operation ----
    // Shows the normal image, or the disabled one while disabled (when there is one).
    virtual void updateImagesVisibility();

protected:
    // Replaces the image in `slot` by `image` (a child with `tag`); false when unchanged
    // or refused.
    bool replaceImage(Node*& slot, Node* image, int tag);

    Node* _normalImage = nullptr;    // a child
    Node* _selectedImage = nullptr;  // a child
    Node* _disabledImage = nullptr;  // a child
};

}  // namespace stage
