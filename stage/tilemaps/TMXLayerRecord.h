#pragma once

#include "stage/foundation/Value.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/tilemaps/TMXTileFlags.h"

#include <cstdint>
#include <string>

namespace stage {

class Node;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// What both tile layer classes hold of their map: the layer's name, size, GIDs (owned)
// and properties, the map's tile size and orientation, the tileset (retained) and the
// depth settings read from the layer's properties.
class TMXLayerRecord {
public:
    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    // The GID array, index x + y * width (null once released or never read).
    uint32_t* getTiles() const { return _tiles; }
    // Takes a malloc'ed GID array of one entry per cell of the layer size in place of the
    // held one (freed); the quads already built stay as they are.
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // A copy of the layer property, or an empty value.
    Value getProperty(const std::string& propertyName) const;

protected:
    TMXLayerRecord() = default;
    ~TMXLayerRecord();
    TMXLayerRecord(const TMXLayerRecord&) = delete;
    TMXLayerRecord& operator=(const TMXLayerRecord&) = delete;

    // Takes the layer's name, size, GIDs (the layer owns them from now on) and properties,
    // the map's tile size and orientation, and retains the tileset.
    void takeRecords(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // "st_vertexz": "automatic" turns depth per cell on and gives `layer` the alpha-test
    // program with "st_alpha_func" as its threshold; any other value is the depth of
    // every tile.
    void readInternalProperties(Node* layer);
    // The position of the layer from its offset in tiles, in points.
    Vec2 offsetInPoints(const Vec2& offsetInTiles) const;
    int vertexZAt(const Vec2& cell) const;

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;  // owned
    TMXTilesetInfo* _tileSet = nullptr;  // retained
    int _layerOrientation = MapOrientationOrthogonal;
    ValueMap _properties;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
};

}  // namespace stage
