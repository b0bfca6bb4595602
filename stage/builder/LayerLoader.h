/*
 * Declares the loaders for layers and menus, stacked so that each level handles the properties it
 * knows and leaves the rest to its base. LayerLoader adds the layer switches to NodeLoader, and
 * the others build on it, so a change to its handlers reaches them too.
 */
#pragma once

#include "stage/builder/TintedLoader.h"
#include "stage/scene/LayerColor.h"

namespace builder {

class LayerLoader : public NodeLoader {
public:
    static LayerLoader* loader() { return makeLoader<LayerLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
};

}  // namespace builder

namespace builder {

// Supplies just the node; property handling comes from TintedLoader, set up with LayerLoader and
// the node type.
class LayerColorLoader : public TintedLoader<LayerLoader, stage::LayerColor> {
public:
    static LayerColorLoader* loader() { return makeLoader<LayerColorLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
};

// Derives from LayerLoader directly, without TintedLoader, and overrides one handler for each
// value type a gradient property can have: colour, byte, blend function and point.
class LayerGradientLoader : public LayerLoader {
public:
    static LayerGradientLoader* loader() { return makeLoader<LayerGradientLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override;
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
    void onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                               stage::Vec2 point, SBReader* reader) override;
};

// Menus start with no content size of their own.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* loader() { return makeLoader<MenuLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
};

}  // namespace builder
