/*
 * Reads a TMX map, from a file or a string, into tilesets, layers, object groups and properties.
 * The SAX parser calls back into this object: startElement hands the attributes to a start method,
 * textHandler gathers layer text, and the end of a data element decodes it. Between calls the
 * place in the document is kept in _parentElement, _dataEncoding and _currentString, and children
 * attach to the last record of their list, so the code relies on document order. An external
 * tileset is parsed inside its own start call, by a nested parser feeding the same state.
 */
#include "stage/tilemaps/TMXMapInfo.h"

#include "stage/foundation/Base64.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ZipUtils.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace stage {

namespace {

// A missing attribute and an empty one look the same to callers, which test the result with
// empty().
std::string attribute(const ValueMap& attributes, const char* name) {
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second.asString() : std::string();
}

// Reads the leading whole number of the text, so "12.7" gives 12, and a missing attribute gives 0.
int intAttribute(const ValueMap& attributes, const char* name) {
    return std::atoi(attribute(attributes, name).c_str());
}

float floatAttribute(const ValueMap& attributes, const char* name) {
    auto it = attributes.find(name);
    return it != attributes.end() ? it->second.asFloat() : 0.0f;
}

// A decimal GID with its flag bits: the low 32 bits of the number.
uint32_t gidFromText(const char* text) {
    // Parsed as 64 bits because a flag in the top bit exceeds a signed int: 2147483649 is
    // 0x80000001, GID 1 with bit 31 set.
    return static_cast<uint32_t>(std::strtoull(text, nullptr, 10));
}

// A float to int that cannot overflow (out-of-range and NaN values give 0).
int toIntSafely(double value) {
    // The range is tested before the cast, as converting a float that does not fit an int is
    // undefined behaviour.
    return std::isfinite(value) && value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : 0;
}

}  // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info != nullptr && info->initWithTMXFile(tmxFile)) {
        // The caller gets an autoreleased object and must retain it to keep it. A failed read
        // deletes the object below, and deleting null is harmless if the allocation itself failed.
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info != nullptr && info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

// Sets the parser state to its starting point before a read. An empty argument leaves its field as
// it was, and the record lists are not emptied here.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty()) _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = LayerDataNone;
    _parentElement = ParentNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    // Holds the paths now being parsed, since external tilesets make this method call itself. A
    // file that names itself as a tileset source, directly or through another, is refused here
    // instead of recursing without end.
    if (!_openFiles.insert(path).second) {
        log("TMXMapInfo: \"%s\" is already being read; not reading it again", path.c_str());
        return false;
    }
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const bool parsed = parser.parse(path);
    // Removed as soon as the parse ends, so that two tilesets may name the same file one after the
    // other.
    _openFiles.erase(path);
    if (!parsed) log("TMXMapInfo: cannot read \"%s\"", xmlFilename.c_str());
    return parsed;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) return false;
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

// ---- element starts ----

void TMXMapInfo::startElement(void*, const char* name, const char** atts) {
    ValueMap attributes;
    // SAX passes names and values in turn, closed by a null. For a repeated name emplace keeps the
    // first value.
    for (int i = 0; atts != nullptr && atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
        attributes.emplace(atts[i], Value(atts[i + 1]));

    const std::string element = name != nullptr ? name : "";
    if (element == "map") {
        startMap(attributes);
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        if (_tilesets.size() == 0) return;  // no tileset to belong to
        // The image belongs to the tileset begun last. For a map at "maps/a.tmx", the source
        // "tiles.png" becomes "maps/tiles.png".
        _tilesets.back()->_sourceImage = resolvedSource(attribute(attributes, "source"));
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startMap(const ValueMap& attributes) {
    const std::string orientation = attribute(attributes, "orientation");
    // An orientation not listed here leaves the field unchanged.
    if (orientation == "orthogonal")
        _orientation = MapOrientationOrthogonal;
    else if (orientation == "isometric")
        _orientation = MapOrientationIsometric;
    else if (orientation == "hexagonal")
        _orientation = MapOrientationHexagonal;
    // Object groups and objects compute their positions from these two sizes, so they must be set
    // before those elements start.
    _mapSize = Size(floatAttribute(attributes, "width"), floatAttribute(attributes, "height"));
    _tileSize = Size(floatAttribute(attributes, "tilewidth"), floatAttribute(attributes, "tileheight"));
    _parentElement = ParentMap;
    _mapElementRead = true;
}

// Handles both forms of tileset. One with a source starts a nested parse, whose own tileset
// element comes back here without a source and makes the record. The first GID is in the map, not
// in the external file, so it travels through _currentFirstGID: with firstgid 101 in the map, the
// nested tileset gets 101.
void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source");
    if (!source.empty()) {
        // The tileset lives in a file of its own, read into this record now.
        std::string path = _TMXFileName.rfind('/') != std::string::npos ? resolvedSource(source)
                                                                          : _resources + "/" + source;
        path = FileUtils::getInstance()->fullPathForFilename(path);
        _currentFirstGID = std::max(0, intAttribute(attributes, "firstgid"));
        // Tells the nested tileset element to take the pending number instead of looking for a
        // firstgid attribute of its own.
        _recordFirstGID = false;
        parseXMLFile(path);
        // A file that could not be read leaves no tileset to take the pending first GID.
        _recordFirstGID = true;
        return;
    }
    auto* tileset = new TMXTilesetInfo();
    tileset->_name = attribute(attributes, "name");
    if (_recordFirstGID) {
        tileset->_firstGid = std::max(0, intAttribute(attributes, "firstgid"));
    } else {
        tileset->_firstGid = std::max(0, _currentFirstGID);
        _currentFirstGID = 0;
    }
    tileset->_spacing = intAttribute(attributes, "spacing");
    tileset->_margin = intAttribute(attributes, "margin");
    tileset->_tileSize = Size(floatAttribute(attributes, "tilewidth"), floatAttribute(attributes, "tileheight"));
    _tilesets.pushBack(tileset);
    // The list holds its own reference, so the one that came with new is given up.
    tileset->release();
}

// The element name has two uses, told apart by _parentElement: inside a layer it is one cell of
// XML data, elsewhere it opens the properties of a tile in the last tileset.
void TMXMapInfo::startTile(const ValueMap& attributes) {
    if (_parentElement == ParentLayer) {
        if (_layers.size() == 0) return;
        TMXLayerInfo* layer = _layers.back();
        if (layer->_tiles == nullptr || _dataEncoding != DataEncoding::Xml) return;
        // Tiles beyond the layer's size are ignored, which keeps the write inside the array. If
        // there are too few, the remaining cells stay 0 from the calloc in startData.
        if (static_cast<uint32_t>(_xmlTileIndex) < layer->cellCount()) {
            layer->_tiles[_xmlTileIndex] = gidFromText(attribute(attributes, "gid").c_str());
            _xmlTileIndex++;
        }
        return;
    }
    if (_tilesets.size() == 0) return;  // a tile of no tileset
    // Tile ids count from 0 within their tileset: id 4 in a tileset whose first GID is 101 is GID
    // 105.
    _parentGID = _tilesets.back()->_firstGid + intAttribute(attributes, "id");
    // Starts with an empty map, replacing what an earlier element stored for this GID.
    _tileProperties[_parentGID] = Value(ValueMap());
    _parentElement = ParentTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    auto* layer = new TMXLayerInfo();
    layer->_name = attribute(attributes, "name");
    layer->_layerSize = Size(floatAttribute(attributes, "width"), floatAttribute(attributes, "height"));
    auto visible = attributes.find("visible");
    // A layer without the attribute counts as visible.
    layer->_visible = visible == attributes.end() || visible->second.asBool();
    auto opacity = attributes.find("opacity");
    // Opacity runs from 0 to 1 in the file and is cut down to a whole number: 0.5 gives 127.5,
    // stored as 127. A missing attribute means fully opaque.
    layer->_opacity = opacity == attributes.end()
                          ? 255
                          : static_cast<uint8_t>(toIntSafely(static_cast<double>(opacity->second.asFloat()) * 255.0) & 0xff);
    layer->_offset = Vec2(floatAttribute(attributes, "x"), floatAttribute(attributes, "y"));
    _layers.pushBack(layer);
    layer->release();
    _parentElement = ParentLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    auto* group = new TMXObjectGroup();
    group->setGroupName(attribute(attributes, "name"));
    // The group's offset is given in tiles and kept in pixels: x = 2 with tiles 32 wide gives 64.
    group->setPositionOffset(Vec2(floatAttribute(attributes, "x") * _tileSize.width,
                                  floatAttribute(attributes, "y") * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = ParentObjectGroup;
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    // Until a known encoding is found below, the state says None, for which startTile stores no
    // cells and endData decodes nothing.
    _dataEncoding = DataEncoding::None;
    _dataCompression = 0;
    _xmlTileIndex = 0;
    if (_layers.size() == 0) return;  // data of no layer
    TMXLayerInfo* layer = _layers.back();
    const std::string encoding = attribute(attributes, "encoding");
    const std::string compression = attribute(attributes, "compression");
    if (encoding.empty()) {
        _layerAttribs |= LayerDataNone;
        _dataEncoding = DataEncoding::Xml;
        const uint32_t cells = layer->cellCount();
        if (cells == 0) {
            log("TMXMapInfo: layer \"%s\" of %g x %g cells is refused (up to %u cells are read)", layer->_name.c_str(),
                layer->_layerSize.width, layer->_layerSize.height, static_cast<unsigned>(kTMXMaxLayerCells));
            layer->setTiles(nullptr);
            return;
        }
        // Zeroed, so cells without a tile element are empty. If the allocation fails the pointer
        // is null, which startTile checks.
        layer->setTiles(static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))));
    } else if (encoding == "base64") {
        _layerAttribs |= LayerDataBase64;
        if (compression == "gzip") {
            _layerAttribs |= LayerDataGzip;
            _dataCompression = LayerDataGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= LayerDataZlib;
            _dataCompression = LayerDataZlib;
        } else if (!compression.empty()) {
            // Compressed bytes taken for GIDs would draw rubbish: the layer stays without
            // tiles, as one of an unknown encoding does, and its text is not kept.
            log("TMXMapInfo: layer \"%s\" has compression \"%s\", which is not read; the layer has no tiles",
                layer->_name.c_str(), compression.c_str());
            return;
        }
        _dataEncoding = DataEncoding::Base64;
        // From here textHandler collects the characters, until endData takes them and turns this
        // off.
        _storingCharacters = true;
    } else if (encoding == "csv") {
        _dataEncoding = DataEncoding::Csv;
        _storingCharacters = true;
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    // Set even when there is no group, so that the properties of such an object are not added to
    // the element around it; lastObject then finds nothing to put them in.
    _parentElement = ParentObject;
    if (_objectGroups.size() == 0) return;  // an object of no group
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap object;
    // These keys exist in the object even if the file lacks them, with an empty value. Width and
    // height are replaced by scaled numbers further down.
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        auto it = attributes.find(key);
        object[key] = it != attributes.end() ? it->second : Value();
    }
    const Vec2& offset = group->getPositionOffset();
    const float mapHeight = _mapSize.height * _tileSize.height;
    const float s = Director::getInstance()->getContentScaleFactor();
    const int x = intAttribute(attributes, "x");
    const int y = intAttribute(attributes, "y");
    const int width = intAttribute(attributes, "width");
    const int height = intAttribute(attributes, "height");
    object["x"] = Value((static_cast<float>(x) + offset.x) / s);
    // TMX measures y downwards from the top, while the stored y is the object's lower edge
    // measured up from the bottom. In a map 320 high, with no offset and a scale of 1, y = 64 and
    // height 32 give 320 - 64 - 32 = 224.
    object["y"] = Value((mapHeight - static_cast<float>(y) - offset.y - static_cast<float>(height)) / s);
    object["width"] = Value(static_cast<float>(width) / s);
    object["height"] = Value(static_cast<float>(height) / s);
    group->getObjects().push_back(Value(std::move(object)));
}

// The result points into the group's object list, so it must not be kept across the adding of
// another object. It is null when there is no group or the group has no object yet.
ValueMap* TMXMapInfo::lastObject() {
    if (_objectGroups.size() == 0) return nullptr;
    ValueVector& objects = _objectGroups.back()->getObjects();
    if (objects.empty() || objects.back().getType() != Value::Type::MAP) return nullptr;
    return &objects.back().asValueMap();
}

// The property goes to whatever _parentElement names; with no parent it is dropped.
void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = attribute(attributes, "name");
    auto valueIt = attributes.find("value");
    const Value value = valueIt != attributes.end() ? valueIt->second : Value();
    switch (_parentElement) {
        case ParentMap:
            // For maps, layers and groups, emplace keeps the first of two properties with the same
            // name; objects and tiles assign instead, so there the last one wins.
            _properties.emplace(name, value);
            break;
        case ParentLayer:
            if (_layers.size() > 0) _layers.back()->getProperties().emplace(name, value);
            break;
        case ParentObjectGroup:
            if (_objectGroups.size() > 0) _objectGroups.back()->getProperties().emplace(name, value);
            break;
        case ParentObject:
            if (ValueMap* object = lastObject()) (*object)[name] = value;
            break;
        case ParentTile: {
            Value& tile = _tileProperties[_parentGID];
            // The entry has to be a map before asValueMap can be used on it.
            if (tile.getType() != Value::Type::MAP) tile = Value(ValueMap());
            tile.asValueMap()[name] = value;
            break;
        }
        default:
            break;
    }
}

// Turns "0,0 10,5" into a list of x and y maps on the last object. The group's offset is added,
// but y is not turned over and nothing is divided by the content scale: with an offset of (64, 0)
// the second point is x = 74, y = 5.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    ValueMap* object = lastObject();
    if (object == nullptr) return;  // points of no object
    const std::string text = attribute(attributes, "points");
    if (text.empty()) return;
    // A group surely exists here, because lastObject returned an object from it.
    const Vec2& offset = _objectGroups.back()->getPositionOffset();
    const int ox = toIntSafely(offset.x), oy = toIntSafely(offset.y);
    ValueVector points;
    points.reserve(10);
    std::istringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, ' ')) {
        ValueMap point;
        const size_t comma = pair.find(',');
        // Without a comma this takes the whole piece as x, and the point gets no y key.
        const std::string x = pair.substr(0, comma);
        if (!x.empty()) point["x"] = Value(std::atoi(x.c_str()) + ox);
        if (comma != std::string::npos && comma + 1 < pair.size())
            point["y"] = Value(std::atoi(pair.c_str() + comma + 1) + oy);
        points.push_back(Value(std::move(point)));
    }
    (*object)[key] = Value(std::move(points));
}

// ---- element ends and text ----

void TMXMapInfo::endElement(void*, const char* name) {
    const std::string element = name != nullptr ? name : "";
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // The end of a tile is left out on purpose of effect: cells of XML data share that element
        // name, and the layer must remain the parent for the next cell to be stored.
        _parentElement = ParentNone;
    } else if (element == "tileset") {
        _recordFirstGID = true;
    }
}

void TMXMapInfo::endData() {
    const DataEncoding encoding = _dataEncoding;
    // A moved-from string has unspecified contents, so it still needs the clear that follows.
    const std::string text = std::move(_currentString);
    // Cleared whatever happens, so that a layer that failed cannot spoil the next one.
    _currentString.clear();
    _storingCharacters = false;
    _dataEncoding = DataEncoding::None;
    _xmlTileIndex = 0;
    if (_layers.size() == 0) return;
    TMXLayerInfo* layer = _layers.back();

    // XML cells were written by startTile as they came, so that encoding has no work left here.
    if (encoding == DataEncoding::Base64) {
        unsigned char* decoded = nullptr;
        const int decodedLength =
            base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()), &decoded);
        if (decodedLength <= 0 || decoded == nullptr) {
            std::free(decoded);
            log("TMXMapInfo: layer \"%s\" has data that do not decode", layer->_name.c_str());
            return;
        }
        // Plain data are already GIDs. giveLayerData takes the buffer over, so it must not be
        // freed here.
        if (_dataCompression == 0) {
            giveLayerData(decoded, static_cast<size_t>(decodedLength));
            return;
        }
        // The layer's own size is all its data may inflate to: a small stream must not
        // make a large buffer.
        if (layer->cellCount() == 0) {
            std::free(decoded);
            giveLayerData(nullptr, 0);  // refuses the layer, with its log line
            return;
        }
        // Four bytes per GID: a layer of 100 x 100 cells may inflate to 40000 bytes.
        const ssize_t layerBytes = static_cast<ssize_t>(layer->cellCount()) * 4;
        unsigned char* inflated = nullptr;
        const ssize_t inflatedLength =
            ZipUtils::inflateMemoryWithLimit(decoded, decodedLength, &inflated, layerBytes, layerBytes);
        // The compressed bytes are finished with whether or not inflating worked, so they are
        // freed before the result is tested.
        std::free(decoded);
        if (inflatedLength <= 0 || inflated == nullptr) {
            std::free(inflated);
            log("TMXMapInfo: layer \"%s\" has data that do not inflate to at most %zd bytes (its %u cells)",
                layer->_name.c_str(), layerBytes, static_cast<unsigned>(layer->cellCount()));
            return;
        }
        giveLayerData(inflated, static_cast<size_t>(inflatedLength));
    } else if (encoding == DataEncoding::Csv) {
        const uint32_t cells = layer->cellCount();
        std::vector<uint32_t> gids;
        gids.reserve(cells);
        const char* p = text.c_str();
        // The "<=" lets in one number more than there are cells. For 4 cells up to 5 are read, 20
        // bytes against 16, which is enough for giveLayerData to report the surplus without
        // parsing the rest of the text.
        while (*p != '\0' && gids.size() <= cells) {
            while (*p != '\0' && (*p < '0' || *p > '9')) ++p;
            if (*p == '\0') break;
            char* end = nullptr;
            gids.push_back(static_cast<uint32_t>(std::strtoull(p, &end, 10)));
            // The scan stopped on a digit, so strtoull used at least one character and the loop
            // moves forward.
            p = end;
        }
        const size_t bytes = gids.size() * sizeof(uint32_t);
        // The GIDs are copied out of the vector because the layer frees its array with free. At
        // least one byte is asked for, since malloc(0) may return null and empty text would then
        // look like a failed allocation.
        auto* buffer = static_cast<unsigned char*>(std::malloc(std::max<size_t>(bytes, 1)));
        if (buffer == nullptr) return;
        if (bytes > 0) std::memcpy(buffer, gids.data(), bytes);
        giveLayerData(buffer, bytes);
    }
}

// Takes ownership of a malloc'ed buffer: it is either freed here or becomes the layer's array. The
// result has exactly one GID per cell, whatever length came in. Null with length 0 is accepted for
// a layer whose cell count is 0.
void TMXMapInfo::giveLayerData(unsigned char* bytes, size_t length) {
    TMXLayerInfo* layer = _layers.back();
    const uint32_t cells = layer->cellCount();
    if (cells == 0) {
        std::free(bytes);
        layer->setTiles(nullptr);
        log("TMXMapInfo: layer \"%s\" of %g x %g cells is refused (up to %u cells are read)", layer->_name.c_str(),
            layer->_layerSize.width, layer->_layerSize.height, static_cast<unsigned>(kTMXMaxLayerCells));
        return;
    }
    const size_t wanted = static_cast<size_t>(cells) * sizeof(uint32_t);
    // A 2 x 2 layer wants 16 bytes: 12 bytes leave the last cell 0, and 20 lose their last GID.
    if (length != wanted) {
        log("TMXMapInfo: layer \"%s\" has %zu bytes of data for %u cells; %s", layer->_name.c_str(), length,
            static_cast<unsigned>(cells), length < wanted ? "the missing cells are empty" : "the rest is dropped");
        auto* resized = static_cast<unsigned char*>(std::realloc(bytes, wanted));
        if (resized == nullptr) {
            // A failed realloc leaves the old block allocated, so it must still be freed.
            std::free(bytes);
            return;
        }
        bytes = resized;
        // realloc does not clear the bytes it adds, and a GID of 0 means an empty cell.
        if (length < wanted) std::memset(bytes + length, 0, wanted - length);
    }
    layer->setTiles(reinterpret_cast<uint32_t*>(bytes));
}

void TMXMapInfo::textHandler(void*, const char* ch, int len) {
    // A SAX parser may deliver one text in several pieces, so they are appended. Text outside
    // encoded layer data is ignored.
    if (_storingCharacters && ch != nullptr && len > 0) _currentString.append(ch, static_cast<size_t>(len));
}

// The folder of the map file comes first, then the resource path given with an XML string; with
// neither, the source is returned as written.
std::string TMXMapInfo::resolvedSource(const std::string& source) const {
    const size_t slash = _TMXFileName.rfind('/');
    if (slash != std::string::npos) return _TMXFileName.substr(0, slash + 1) + source;
    return _resources.empty() ? source : _resources + "/" + source;
}

}  // namespace stage
