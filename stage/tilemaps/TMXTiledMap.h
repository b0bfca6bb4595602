#pragma once

#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Node.h"
#include "stage/tilemaps/TMXObjectGroup.h"

#include <string>

namespace stage {

class TMXLayer;
class TMXMapInfo;

// A TMX map as a node: one sprite tile layer child per visible layer (z order and tag
// 0, 1, ... in file order), with the map's object groups and properties.
class TMXTiledMap : public Node {
public:
    // Autoreleased; null when the file cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Autoreleased; null for an empty string.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;

    bool initWithTMXFile(const std::string& tmxFile);

    // The child layer of that name, or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    // The property map of that exact GID (flag bits included), or an empty value.
    Value getPropertiesForGID(int gid) const;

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

    // "<TMXTiledMap | Tag = %d, Layers = %d" (the children counted).
    std::string getDescription() const override;

protected:
    void buildWithMapInfo(TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace stage
