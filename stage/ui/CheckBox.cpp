/*
 * Runs a toggle whose pictures live in arrays indexed by Part, so that sprite, file name, texture
 * type and dirty flag of one part share an index. Loads go through loadPart, which marks the part
 * for a later fit in adaptRenderers. A finished tap flows from releaseUpEvent to setSelectedState
 * and then to the event callback, while the press-state handlers choose which background and cross
 * are visible. The sprites are created by initRenderer; until then, image and press-state calls do
 * nothing.
 */
#include "stage/ui/CheckBox.h"

#include "stage/scene/Sprite.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <new>

namespace stage::ui {

namespace {
using detail::kRendererZ;
using detail::kRendererTag;
}  // namespace

ObjectFactory::TInfo CheckBox::__Type("CheckBox", &CheckBox::createInstance);

CheckBox::CheckBox() { setTouchEnabled(true); }

CheckBox::~CheckBox() = default;

// The box is handed to the autorelease pool only once init has succeeded; until then it is owned
// here, and a failure deletes it.
CheckBox* CheckBox::create() {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    auto* box = new (std::nothrow) CheckBox();
    if (box && box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

Ref* CheckBox::createInstance() { return create(); }

bool CheckBox::init() {
    if (!Widget::init()) return false;
    // The flag starts as true, so this call passes the "no change" test in setSelectedState and
    // really hides the cross. With a flag that started as false it would return early and leave
    // the cross visible.
    setSelectedState(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType) {
    if (!Widget::init()) return false;
    setSelectedState(false);
    // Has to come after Widget::init, since loadPart ignores loads while there are no renderers.
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void CheckBox::initRenderer() {
    // The loop variable is a reference to the pointer, so each new sprite is stored in its array
    // slot.
    for (Sprite*& renderer : _renderers) {
        renderer = Sprite::create();
        addProtectedChild(renderer, kRendererZ, kRendererTag);
    }
}

// --- images

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadTextureBackGround(const std::string& name, TextureResType texType) {
    loadPart(kBackGround, name, texType);
}
void CheckBox::loadTextureBackGroundSelected(const std::string& name, TextureResType texType) {
    loadPart(kBackGroundSelected, name, texType);
}
void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType texType) {
    loadPart(kFrontCross, name, texType);
}
void CheckBox::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType) {
    loadPart(kBackGroundDisabled, name, texType);
}
void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
    loadPart(kFrontCrossDisabled, name, texType);
}

// A check box built without init (a script's "new") has no renderers: the image
// operations then do nothing.
bool CheckBox::hasRenderers() const { return _renderers[kBackGround] != nullptr; }

void CheckBox::loadPart(Part part, const std::string& name, TextureResType texType) {
    // hasRenderers tests only the background slot, which is enough because initRenderer fills all
    // five in one go.
    if (name.empty() || !hasRenderers()) return;
    // Name and type are kept so that a clone can load the same picture.
    _fileNames[part] = name;
    _texTypes[part] = texType;
    ImageRenderer::loadSprite(_renderers[part], name, texType);
    // Applied to all five sprites after each load, so the new picture takes the current flips.
    updateFlippedX();
    updateFlippedY();
    if (part == kBackGround) updateContentSizeWithTextureSize(_renderers[kBackGround]->getContentSize());
    _rendererAdaptDirty[part] = true;
}

// The background stands for the box in every state, even while another background is the visible
// one.
Node* CheckBox::getVirtualRenderer() { return _renderers[kBackGround]; }

Size CheckBox::getVirtualRendererSize() const {
    // Widget::init asks before the renderers exist.
    return _renderers[kBackGround] ? _renderers[kBackGround]->getContentSize() : Size::ZERO;
}

// --- selection

void CheckBox::setSelectedState(bool selected) {
    // Setting the current state again changes nothing, not even the visibility of the cross.
    if (selected == _isSelected) return;
    _isSelected = selected;
    if (hasRenderers()) _renderers[kFrontCross]->setVisible(_isSelected);
}

// The touch callback runs before the toggle and so still sees the old selection. Tapping an
// unselected box: the callback reads false, the flag becomes true, then SELECTED is reported.
void CheckBox::releaseUpEvent() {
    // The touch callback may remove the box and drop its last other reference; the
    // toggle below still needs it.
    retain();
    Widget::releaseUpEvent();
    // Read after the callback on purpose of order: if the callback itself selected the box, this
    // toggle turns it off again and reports UNSELECTED.
    if (_isSelected) {
        setSelectedState(false);
        unSelectedEvent();
    } else {
        // The state changes before the event, so a listener that asks the box gets the new value.
        setSelectedState(true);
        selectedEvent();
    }
    // May destroy the box, so no member may be used after this.
    release();
}

// A cancelled touch leaves the selection alone and raises no selection event; the box is only kept
// alive while the callback runs.
void CheckBox::cancelUpEvent() {
    retain();
    Widget::cancelUpEvent();
    release();
}

void CheckBox::selectedEvent() {
    // The callback is a member of the box. If it dropped the last reference, the function object
    // would be destroyed during its own call; the extra reference prevents that.
    retain();
    if (_checkBoxEventCallback) _checkBoxEventCallback(this, EventType::SELECTED);
    release();
}

void CheckBox::unSelectedEvent() {
    retain();
    if (_checkBoxEventCallback) _checkBoxEventCallback(this, EventType::UNSELECTED);
    release();
}

// --- press states

void CheckBox::onPressStateChangedToNormal() {
    if (!hasRenderers()) return;
    _renderers[kBackGround]->setVisible(true);
    _renderers[kBackGroundSelected]->setVisible(false);
    _renderers[kBackGroundDisabled]->setVisible(false);
    _renderers[kFrontCrossDisabled]->setVisible(false);
    // Taken from the flag and not simply shown, because the disabled state hides this cross
    // whatever the selection is.
    _renderers[kFrontCross]->setVisible(_isSelected);
}

// Leaves the front cross as it is, so a selected box keeps its mark while held down.
void CheckBox::onPressStateChangedToPressed() {
    if (!hasRenderers()) return;
    _renderers[kBackGroundSelected]->setVisible(true);
    _renderers[kBackGround]->setVisible(false);
    _renderers[kBackGroundDisabled]->setVisible(false);
    _renderers[kFrontCrossDisabled]->setVisible(false);
}

void CheckBox::onPressStateChangedToDisabled() {
    if (!hasRenderers()) return;
    _renderers[kBackGroundDisabled]->setVisible(true);
    _renderers[kBackGround]->setVisible(false);
    _renderers[kBackGroundSelected]->setVisible(false);
    _renderers[kFrontCross]->setVisible(false);
    // Shown only for a selected box; the normal and pressed states hide it again.
    if (_isSelected) _renderers[kFrontCrossDisabled]->setVisible(true);
}

// --- fitting and flips

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    // Touches only flags, so it also works before the sprites exist.
    _rendererAdaptDirty.fill(true);
}

void CheckBox::adaptRenderers() {
    if (!hasRenderers()) return;
    for (int part = 0; part < kParts; ++part) {
        if (!_rendererAdaptDirty[part]) continue;
        Sprite* renderer = _renderers[part];
        // Cleared as the part is handled, so an unchanged part is not fitted again on the next
        // pass.
        _rendererAdaptDirty[part] = false;
        // A zero-sized image stays at scale 1 where it is.
        ImageRenderer::fit(renderer, renderer->getContentSize(), _contentSize, _ignoreSize, nullptr);
    }
}

void CheckBox::updateFlippedX() {
    if (!hasRenderers()) return;
    // Sprites flip themselves, so the scale chosen by the fitting is not involved.
    for (Sprite* renderer : _renderers) renderer->setFlippedX(_flippedX);
}

void CheckBox::updateFlippedY() {
    if (!hasRenderers()) return;
    for (Sprite* renderer : _renderers) renderer->setFlippedY(_flippedY);
}

// --- cloning

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

// The clone comes from create() unselected and without pictures. Loading skips the model's empty
// names, so parts the model never loaded stay empty in the clone too.
void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (!model) return;
    for (int part = 0; part < kParts; ++part)
        loadPart(static_cast<Part>(part), model->_fileNames[part], model->_texTypes[part]);
    setSelectedState(model->_isSelected);
    // The clone gets its own copy of the callback and passes itself as the sender, so a shared
    // listener can tell the boxes apart.
    _checkBoxEventCallback = model->_checkBoxEventCallback;
}

}  // namespace stage::ui
