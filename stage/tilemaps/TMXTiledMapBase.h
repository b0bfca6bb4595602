#pragma once

#include "stage/foundation/Log.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Node.h"
#include "stage/tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <new>
#include <string>

namespace stage {

namespace tmx {
// The last tileset (in file order) that holds a tile of the layer, or null.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName);
}  // namespace tmx

// A TMX map as a node: one child of class Layer per visible layer (z order and tag 0, 1,
// ... in file order), with the map's object groups and properties. The map classes differ
// only in their layer class and description.
template <class Derived, class Layer>
class TMXTiledMapBase : public Node {
public:
    // Autoreleased; null when the file cannot be read.
    static Derived* create(const std::string& tmxFile) {
        auto* map = new (std::nothrow) Derived();
        if (map != nullptr && map->initWithTMXFile(tmxFile)) {
            map->autorelease();
            return map;
        }
        delete map;
        return nullptr;
    }

    // Autoreleased; null for an empty string. Relative paths resolve against resourcePath.
    static Derived* createWithXML(const std::string& tmxString, const std::string& resourcePath) {
        TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
        if (mapInfo == nullptr) return nullptr;
        if (!mapInfo->hasMapElement()) {
            log("TMXTiledMap: the document has no <map> element");
            return nullptr;
        }
        auto* map = new (std::nothrow) Derived();
        if (map == nullptr) return nullptr;
        map->setContentSize(Size::ZERO);
        map->buildWithMapInfo(mapInfo);
        map->autorelease();
        return map;
    }

    bool initWithTMXFile(const std::string& tmxFile) {
        setContentSize(Size::ZERO);
        TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
        if (mapInfo == nullptr) return false;
        buildWithMapInfo(mapInfo);
        return true;
    }

    // The first child layer of that name, or null.
    Layer* getLayer(const std::string& layerName) const {
        for (Node* child : _children) {
            auto* layer = dynamic_cast<Layer*>(child);
            if (layer != nullptr && layer->getLayerName() == layerName) return layer;
        }
        return nullptr;
    }
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const {
        return tmx::findObjectGroup(_objectGroups, groupName);
    }
    Value getProperty(const std::string& propertyName) const {
        auto it = _properties.find(propertyName);
        return it != _properties.end() ? it->second : Value();
    }
    // The property map of that exact GID (flag bits included), or an empty value.
    Value getPropertiesForGID(int gid) const {
        auto it = _tileProperties.find(gid);
        return it != _tileProperties.end() ? it->second : Value();
    }

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    void buildWithMapInfo(TMXMapInfo* mapInfo) {
        _mapSize = mapInfo->getMapSize();
        _tileSize = mapInfo->getTileSize();
        _mapOrientation = mapInfo->getOrientation();
        _objectGroups = mapInfo->getObjectGroups();
        _properties = mapInfo->getProperties();
        _tileProperties = mapInfo->getTileProperties();
        int index = 0;
        for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
            if (!layerInfo->isVisible()) continue;
            Layer* layer = parseLayer(layerInfo, mapInfo);
            if (layer == nullptr) continue;
            addChild(layer, index, index);
            const Size& its = layer->getContentSize();
            setContentSize(Size(std::max(_contentSize.width, its.width), std::max(_contentSize.height, its.height)));
            index++;
        }
    }

    // A layer whose tileset is missing (or whose sheet does not load) is built empty.
    Layer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
        Layer* layer = Layer::create(tilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo);
        if (layer == nullptr) {
            log("TMXTiledMap: layer \"%s\" cannot be built", layerInfo->getName().c_str());
            return nullptr;
        }
        layerInfo->setOwnTiles(false);
        layer->setupTiles();
        return layer;
    }

    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
        return tmx::tilesetForLayer(layerInfo, mapInfo);
    }

protected:
    TMXTiledMapBase() = default;

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = MapOrientationOrthogonal;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace stage
