/*
 * Builds plain, colour and gradient layers and menus, and applies the properties particular to
 * them. Each createNode() supplies the node; the handlers then get one parsed value at a time,
 * compare its property name and either call the node's setter or pass the value up to the base
 * loader. Their casts are unchecked, so a handler must be given the kind of node its own loader
 * creates.
 */
#include "stage/builder/LayerLoader.h"

#include "stage/scene/Layer.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/LayerGradient.h"
#include "stage/scene/Menu.h"

#include <cstring>

namespace builder {

stage::Node* LayerLoader::createNode(stage::Node*, SBReader*) { return stage::Layer::create(); }

// Mouse and keyboard switches are recognised but dropped: without the last name test they would
// reach NodeLoader, which keeps unknown checks as custom properties.
void LayerLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        bool check, SBReader* reader) {
    auto* layer = static_cast<stage::Layer*>(node);
    if (std::strcmp(propertyName, "isTouchEnabled") == 0)
        layer->setTouchEnabled(check);
    else if (std::strcmp(propertyName, "isAccelerometerEnabled") == 0)
        layer->setAccelerometerEnabled(check);
    else if (std::strcmp(propertyName, "isMouseEnabled") != 0 && std::strcmp(propertyName, "isKeyboardEnabled") != 0)
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
}

namespace {
bool layerNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
}  // namespace

stage::Node* LayerColorLoader::createNode(stage::Node*, SBReader*) { return stage::LayerColor::create(); }

stage::Node* LayerGradientLoader::createNode(stage::Node*, SBReader*) { return stage::LayerGradient::create(); }

// Other names go up to LayerLoader, which has no colour handler of its own, so they end in
// NodeLoader's log of unexpected properties.
void LayerGradientLoader::onHandlePropTypeColor3(stage::Node* node, stage::Node* parent,
                                                 const char* propertyName, stage::Color3B color, SBReader* reader) {
    auto* gradient = static_cast<stage::LayerGradient*>(node);
    if (layerNameIs(propertyName, "startColor"))
        gradient->setStartColor(color);
    else if (layerNameIs(propertyName, "endColor"))
        gradient->setEndColor(color);
    else
        LayerLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
}

void LayerGradientLoader::onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                                               unsigned char byte, SBReader* reader) {
    auto* gradient = static_cast<stage::LayerGradient*>(node);
    if (layerNameIs(propertyName, "startOpacity"))
        gradient->setStartOpacity(byte);
    else if (layerNameIs(propertyName, "endOpacity"))
        gradient->setEndOpacity(byte);
    else
        LayerLoader::onHandlePropTypeByte(node, parent, propertyName, byte, reader);
}

void LayerGradientLoader::onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent,
                                                    const char* propertyName, stage::BlendFunc blendFunc,
                                                    SBReader* reader) {
    if (layerNameIs(propertyName, "blendFunc"))
        static_cast<stage::LayerGradient*>(node)->setBlendFunc(blendFunc);
    else
        LayerLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
}

// The point is the pair of floats as read, with no conversion to container size or resolution: a
// stored (0, -1) reaches setVector() as (0, -1).
void LayerGradientLoader::onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                stage::Vec2 point, SBReader* reader) {
    if (layerNameIs(propertyName, "vector"))
        static_cast<stage::LayerGradient*>(node)->setVector(point);
    else
        LayerLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
}

stage::Node* MenuLoader::createNode(stage::Node*, SBReader*) {
    stage::Menu* menu = stage::Menu::create();
    // Runs before the record's properties are applied, so a contentSize read later still replaces
    // the zero size.
    if (menu) menu->setContentSize(stage::Size(0, 0));
    return menu;
}

}  // namespace builder
