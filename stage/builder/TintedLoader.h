#pragma once

#include "stage/builder/NodeLoader.h"
#include "stage/scene/Node.h"

#include <cstring>
#include <type_traits>

namespace builder {

// The loader of a node that takes "color", "opacity" and "blendFunc" as its own, on top of
// Base. Target is the node class whose blend function is set; void claims "blendFunc"
// without applying it (a node with no blend function of its own).
template <class Base, class Target>
class TintedLoader : public Base {
protected:
    void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                stage::Color3B color, SBReader* reader) override {
        if (std::strcmp(propertyName, "color") == 0)
            node->setColor(color);
        else
            Base::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
    void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                              unsigned char byte, SBReader* reader) override {
        if (std::strcmp(propertyName, "opacity") == 0)
            node->setOpacity(byte);
        else
            Base::onHandlePropTypeByte(node, parent, propertyName, byte, reader);
    }
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override {
        if (std::strcmp(propertyName, "blendFunc") != 0)
            Base::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
        else if constexpr (!std::is_void<Target>::value)
            static_cast<Target*>(node)->setBlendFunc(blendFunc);
    }
};

}  // namespace builder
