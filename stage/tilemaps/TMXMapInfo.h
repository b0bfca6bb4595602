#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/platform/SAXParser.h"
#include "stage/tilemaps/TMXLayerInfo.h"
#include "stage/tilemaps/TMXObjectGroup.h"
#include "stage/tilemaps/TMXTileFlags.h"
#include "stage/tilemaps/TMXTilesetInfo.h"

#include <set>
#include <string>

namespace stage {

// Layer data attribute bits (an OR of).
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Which element later "property", "tile", "polygon" and "polyline" elements belong to.
enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// A TMX document read into records: the SAX delegate of the map file and of the tileset
// files it refers to. Map files come from outside: every element that has no record to
// belong to is ignored, layer data are checked against the layer's size, a layer in an
// encoding or a compression not read here gets no tiles, and tileset files that refer
// back to one being read are skipped.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Layer data attribute bits and parent element codes under their long names.
    enum LayerData {
        LayerDataNone = TMXLayerAttribNone,
        LayerDataBase64 = TMXLayerAttribBase64,
        LayerDataGzip = TMXLayerAttribGzip,
        LayerDataZlib = TMXLayerAttribZlib,
    };
    enum ParentElement {
        ParentNone = TMXPropertyNone,
        ParentMap = TMXPropertyMap,
        ParentLayer = TMXPropertyLayer,
        ParentObjectGroup = TMXPropertyObjectGroup,
        ParentObject = TMXPropertyObject,
        ParentTile = TMXPropertyTile,
    };

    // Autoreleased; null when the file cannot be read.
    static TMXMapInfo* create(const std::string& tmxFile);
    // Autoreleased; null for an empty string. Relative paths in it resolve against
    // resourcePath.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo() = default;
    ~TMXMapInfo() override = default;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    // True once a <map> element was read: well-formed XML without one describes no map.
    bool hasMapElement() const { return _mapElementRead; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }

    // Resets the per-load state; records already read stay.
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    // How the text of the "data" element being read is encoded.
    enum class DataEncoding { None, Xml, Base64, Csv };

    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // Hands the last layer `bytes` of GIDs as exactly its cell count (padding or cutting,
    // with a log line); takes the malloc'ed buffer.
    void giveLayerData(unsigned char* bytes, size_t length);
    std::string resolvedSource(const std::string& source) const;
    ValueMap* lastObject();

    int _orientation = MapOrientationOrthogonal;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = ParentNone;
    int _parentGID = 0;
    int _layerAttribs = 0;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    bool _mapElementRead = false;
    DataEncoding _dataEncoding = DataEncoding::None;
    int _dataCompression = 0;
    // Full paths of the files being parsed, so that a tileset file cannot pull itself in.
    std::set<std::string> _openFiles;
};

}  // namespace stage
