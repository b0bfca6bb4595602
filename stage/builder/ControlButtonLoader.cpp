/*
 * Applies the properties of a control or button record to the node being built. Each typed handler
 * compares the property name with the ones it serves and calls the matching setter; a name
 * ControlButtonLoader does not know goes on to ControlLoader, and from there to NodeLoader.
 * Per-state names are split by buttonStateOf into a base name and a Control::State. The handlers
 * cast the node without a check, so they rely on createNode having made the right class.
 */
#include "stage/builder/ControlButtonLoader.h"

#include "stage/builder/BlockData.h"
#include "stage/extension/ControlButton.h"

#include <cstring>
#include <string>

namespace builder {

using stage::extension::Control;
using stage::extension::ControlButton;

namespace {

bool controlNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }

// The state a "<base>|1", "|2" or "|3" name selects; false for any other name.
bool buttonStateOf(const char* name, const char* base, Control::State* state) {
    size_t length = std::strlen(base);
    // The tests run left to right and stop at the first failure, which keeps each index inside the
    // string: a full prefix match proves name[length] can be read, and a '|' there proves one more
    // character can. With base "title", "title|2" has '|' at 5, '2' at 6 and the end at 7, so it
    // passes; "titleTTF|2" has 'T' at 5 and fails.
    if (std::strncmp(name, base, length) != 0 || name[length] != '|' || name[length + 1] == '\0' ||
        name[length + 2] != '\0')
        return false;
    // Only 1, 2 and 3 write to state. On false it stays as the caller left it, which is
    // uninitialised in the handlers below, so they may read it only after a true result.
    switch (name[length + 1]) {
        case '1': *state = Control::State::NORMAL; return true;
        case '2': *state = Control::State::HIGHLIGHTED; return true;
        case '3': *state = Control::State::DISABLED; return true;
        default: return false;
    }
}

}  // namespace

void ControlLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          bool check, SBReader* reader) {
    if (controlNameIs(propertyName, "enabled"))
        static_cast<Control*>(node)->setEnabled(check);
    else if (controlNameIs(propertyName, "selected"))
        static_cast<Control*>(node)->setSelected(check);
    else
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
}

void ControlLoader::onHandlePropTypeBlockControl(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                 BlockControlData* data, SBReader* reader) {
    // The event set travels as a plain int in BlockControlData and is cast back to the EventType
    // the control expects.
    if (controlNameIs(propertyName, "stControl"))
        static_cast<Control*>(node)->addTargetWithActionForControlEvents(
            data->_target, data->mSELControlHandler, static_cast<Control::EventType>(data->mControlEvents));
    else
        NodeLoader::onHandlePropTypeBlockControl(node, parent, propertyName, data, reader);
}

stage::Node* ControlButtonLoader::createNode(stage::Node*, SBReader*) { return ControlButton::create(); }

void ControlButtonLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                bool check, SBReader* reader) {
    // Only the button's own flag is tested here; "enabled" and "selected" fall through to
    // ControlLoader.
    if (controlNameIs(propertyName, "zoomOnTouchDown"))
        static_cast<ControlButton*>(node)->setZoomOnTouchDown(check);
    else
        ControlLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
}

void ControlButtonLoader::onHandlePropTypeString(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                 const char* string, SBReader* reader) {
    Control::State state;
    if (buttonStateOf(propertyName, "title", &state))
        static_cast<ControlButton*>(node)->setTitleForState(string, state);
    else
        ControlLoader::onHandlePropTypeString(node, parent, propertyName, string, reader);
}

void ControlButtonLoader::onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent,
                                                  const char* propertyName, const char* fontTTF, SBReader* reader) {
    Control::State state;
    // "titleTTFSize|1" cannot match this base, because the character after "titleTTF" is 'S' and
    // not '|'.
    if (buttonStateOf(propertyName, "titleTTF", &state))
        static_cast<ControlButton*>(node)->setTitleTTFForState(fontTTF, state);
    else
        ControlLoader::onHandlePropTypeFontTTF(node, parent, propertyName, fontTTF, reader);
}

void ControlButtonLoader::onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent,
                                                     const char* propertyName, float floatScale, SBReader* reader) {
    Control::State state;
    // The float is used as the font size just as it arrives; no scale is applied here.
    if (buttonStateOf(propertyName, "titleTTFSize", &state))
        static_cast<ControlButton*>(node)->setTitleTTFSizeForState(floatScale, state);
    else
        ControlLoader::onHandlePropTypeFloatScale(node, parent, propertyName, floatScale, reader);
}

void ControlButtonLoader::onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                stage::Vec2 point, SBReader* reader) {
    if (controlNameIs(propertyName, "labelAnchorPoint"))
        static_cast<ControlButton*>(node)->setLabelAnchorPoint(point);
    else
        ControlLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
}

void ControlButtonLoader::onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                                               stage::Size size, SBReader* reader) {
    // The key is spelled with a single r, unlike the setter. The match is exact, so correcting the
    // spelling here would send the records' property on to ControlLoader instead.
    if (controlNameIs(propertyName, "preferedSize"))
        static_cast<ControlButton*>(node)->setPreferredSize(size);
    else
        ControlLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
}

void ControlButtonLoader::onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent,
                                                      const char* propertyName, stage::SpriteFrame* spriteFrame,
                                                      SBReader* reader) {
    Control::State state;
    if (buttonStateOf(propertyName, "backgroundSpriteFrame", &state)) {
        // A null frame under a known name is dropped here without reaching ControlLoader, so the
        // button keeps the background it had for that state.
        if (spriteFrame) static_cast<ControlButton*>(node)->setBackgroundSpriteFrameForState(spriteFrame, state);
    } else {
        ControlLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                 stage::Color3B color, SBReader* reader) {
    Control::State state;
    // "titleColor|3" sets the colour for the disabled state; a plain "titleColor" has no state
    // suffix and goes to ControlLoader.
    if (buttonStateOf(propertyName, "titleColor", &state))
        static_cast<ControlButton*>(node)->setTitleColorForState(color, state);
    else
        ControlLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
}

}  // namespace builder
