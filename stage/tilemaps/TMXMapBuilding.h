#pragma once

// What both map node classes do with a map record; they differ only in the layer class.
#include "stage/foundation/Log.h"
#include "stage/scene/Node.h"
#include "stage/tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <string>

namespace stage::tmx {

// The last tileset (by file order) that holds a tile of the layer, or null.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

// Creates and sets up the layer of class Layer for a record, or null (logged).
template <class Layer>
Layer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    Layer* layer = Layer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr) {
        log("TMXTiledMap: layer \"%s\" cannot be built", layerInfo->getName().c_str());
        return nullptr;
    }
    // The layer owns the GID array now.
    layerInfo->setOwnTiles(false);
    layer->setupTiles();
    return layer;
}

// Adds a child layer for every visible layer record, numbered from 0 by z order and tag,
// and grows the map's content size to hold them.
template <class Layer>
void addLayers(Node* map, TMXMapInfo* mapInfo) {
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->isVisible()) continue;
        Layer* layer = parseLayer<Layer>(layerInfo, mapInfo);
        if (layer == nullptr) continue;
        map->addChild(layer, index, index);
        const Size& mine = map->getContentSize();
        const Size& its = layer->getContentSize();
        map->setContentSize(Size(std::max(mine.width, its.width), std::max(mine.height, its.height)));
        index++;
    }
}

// The first child of class Layer named layerName, or null.
template <class Layer>
Layer* findLayer(const Node* map, const std::string& layerName) {
    for (Node* child : map->getChildren()) {
        auto* layer = dynamic_cast<Layer*>(child);
        if (layer != nullptr && layer->getLayerName() == layerName) return layer;
    }
    return nullptr;
}

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName);

}  // namespace stage::tmx
