#pragma once

#include "stage/foundation/Types.h"
#include "stage/scene/MenuItem.h"

#include <string>

namespace stage {

// A menu item that shows a label node (any node; text labels also take new text): it
// zooms to 1.2 times its scale while selected and shows a grey colour while disabled.
// It lives beside the labels rather than with the other menu items because it talks to
// text labels through their text interface.
class MenuItemLabel : public MenuItem {
public:
    // Autoreleased; a null label gives an item without one.
    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const ccMenuCallback& callback);

    bool initWithLabel(Node* label, const ccMenuCallback& callback);

    Node* getLabel() const { return _label; }
    // The new label (anchored at its lower-left corner) replaces the old one, and the
    // item takes its size. A label that already has another parent is refused with a
    // log line.
    void setLabel(Node* label);
    // For a text label: its new text, and the item takes its new size.
    void setString(const std::string& text);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    // Drops the zoom at once, then activates as a menu item does.
    void activate() override;
    // Zoom in over 0.1 seconds (only while enabled).
    void selected() override;
    // Zoom back over 0.1 seconds (only while enabled).
    void unselected() override;
    // Disabling keeps the colour and shows the disabled one; enabling brings it back.
    void setEnabled(bool enabled) override;

protected:
    // Runs a 0.1-second zoom to `scale` tagged as the zoom action.
    void zoomTo(float scale);

    Color3B _colorBackup = Color3B::WHITE;
    float _originalScale = 1;
    Color3B _disabledColor{126, 126, 126};
    Node* _label = nullptr;  // a child
};

}  // namespace stage
