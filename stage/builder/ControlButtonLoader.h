/*
 * Declares the loaders that turn control records into nodes. ControlLoader holds what controls
 * share and leaves createNode to its subclasses; ControlButtonLoader makes the button and
 * overrides a handler for each value type in which a button has properties of its own. An override
 * must pass the names it does not serve to its parent class's handler, or the properties handled
 * further up would be lost.
 */
#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Handlers shared by every control record; makes no node of its own.
class ControlLoader : public NodeLoader {
protected:
    // Pure, so ControlLoader cannot be instantiated. A subclass must return a Control, because the
    // handlers below cast the node to one.
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override = 0;
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
    void onHandlePropTypeBlockControl(stage::Node* node, stage::Node* parent, const char* propertyName,
                                      BlockControlData* blockControlData, SBReader* reader) override;
};

// Buttons, with per-state properties named "<name>|1", "|2" and "|3" for the normal,
// highlighted and disabled states.
class ControlButtonLoader : public ControlLoader {
public:
    static ControlButtonLoader* loader() { return makeLoader<ControlButtonLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    // Serves "zoomOnTouchDown" and leaves the flags common to all controls to ControlLoader.
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
    void onHandlePropTypeString(stage::Node* node, stage::Node* parent, const char* propertyName,
                                const char* string, SBReader* reader) override;
    void onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 const char* fontTTF, SBReader* reader) override;
    // Carries the title's font size for each state, under "titleTTFSize|1" to "titleTTFSize|3".
    void onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent, const char* propertyName,
                                    float floatScale, SBReader* reader) override;
    void onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                               stage::Vec2 point, SBReader* reader) override;
    void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                              stage::Size size, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
};

}  // namespace builder
