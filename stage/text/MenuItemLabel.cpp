/*
 * Wraps a label node as a child and mirrors the menu state onto the item itself. Selecting and
 * unselecting run a tagged zoom on the item's scale, and disabling swaps the item's colour, which
 * cascades to the label. The item's content size is copied from the label, so it is set again
 * whenever the label or its text changes through these methods.
 */
#include "stage/text/MenuItemLabel.h"

#include "stage/actions/Scale.h"
#include "stage/foundation/Log.h"
#include "stage/text/LabelProtocol.h"

#include <new>

namespace stage {

namespace {

constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label) {
    return create(label, ccMenuCallback());
}

MenuItemLabel* MenuItemLabel::create(Node* label, const ccMenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemLabel();
    if (item != nullptr && item->initWithLabel(label, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemLabel::initWithLabel(Node* label, const ccMenuCallback& callback) {
    initWithCallback(callback);
    _originalScale = 1;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    // Without this test the current label would be refused below, since its parent is this item.
    if (label == _label) return;
    if (label != nullptr) {
        // A node has one parent: a label shown elsewhere would be a child twice.
        if (label->getParent() != nullptr) {
            log("MenuItemLabel: a label that already has a parent is not taken");
            return;
        }
        label->setAnchorPoint(Vec2(0, 0));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label != nullptr) removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::setString(const std::string& text) {
    auto* textLabel = dynamic_cast<LabelProtocol*>(_label);
    if (textLabel == nullptr) return;
    textLabel->setString(text);
    setContentSize(_label->getContentSize());
}

void MenuItemLabel::zoomTo(float scale) {
    Action* zoom = ScaleTo::create(kZoomDuration, scale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::activate() {
    if (!_enabled) return;
    // This stops the item's other actions too, not just the zoom.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) return;
    // With scale 1, a second selection at 1.1 during a running zoom still aims for 1.2; taking 1.1
    // as the original would give 1.32.
    MenuItem::selected();
    // A zoom still running started from the scale to return to: keep that one.
    if (Action* running = getActionByTag(kZoomActionTag)) stopAction(running);
    else _originalScale = getScale();
    zoomTo(_originalScale * kZoomFactor);
}

void MenuItemLabel::unselected() {
    if (!_enabled) return;
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    zoomTo(_originalScale);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change touches the colours: disabling twice would otherwise save the disabled
    // colour as the one to bring back.
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

}  // namespace stage
