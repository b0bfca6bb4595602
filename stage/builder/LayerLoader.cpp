#include "stage/builder/LayerLoader.h"

#include "stage/scene/Layer.h"

#include <cstring>
#include <new>

namespace builder {

LayerLoader* LayerLoader::loader() {
    auto* made = new (std::nothrow) LayerLoader();
    if (made) made->autorelease();
    return made;
}

stage::Node* LayerLoader::createNode(stage::Node*, SBReader*) { return stage::Layer::create(); }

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

}  // namespace builder
