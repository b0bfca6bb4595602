/*
 * Applies the saved properties of a character-map label from JSON or binary data. The label takes
 * its string, map file, cell size and first character in a single setProperty call, so both paths
 * bring all five together before calling it. That call is made only when the map's resource type
 * is 0. The common properties are applied either way.
 */
#include "stage/editor/gui/TextAtlasReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/TextAtlas.h"

#include <climits>
#include <cmath>

namespace editor {

using stage::ui::TextAtlas;

namespace {

// A size read as a float from the file, as the int the label takes: NaN is 0 and values
// out of the int range are clamped (the conversion itself would be undefined).
int clampedInt(float value) {
    // Has to come first: NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value)) return 0;
    // float(INT_MAX) rounds up to 2147483648, one more than an int holds, so a value equal to it
    // must be caught here too. In range, the fraction is dropped: 24.9 gives 24.
    if (value >= float(INT_MAX)) return INT_MAX;
    if (value <= float(INT_MIN)) return INT_MIN;
    return int(value);
}

}  // namespace

stage::ObjectFactory::TInfo TextAtlasReader::__Type("TextAtlasReader", &TextAtlasReader::createInstance);

TextAtlasReader* TextAtlasReader::getInstance() {
    static TextAtlasReader* instance = new TextAtlasReader();
    return instance;
}

stage::Ref* TextAtlasReader::createInstance() { return getInstance(); }

void TextAtlasReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (atlas == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& record = dict->getSubDictionary_json(options, "charMapFileData");
    // A map given as a sprite frame is not read: the label keeps what it had.
    if (dict->getIntValue_json(record, P_ResourceType) == 0) {
        const std::string file = getResourcePath(record, P_Path, 0);
        atlas->setProperty(dict->getStringValue_json(options, "stringValue", "12345678"), file,
                           dict->getIntValue_json(options, "itemWidth", 24),
                           dict->getIntValue_json(options, "itemHeight", 32),
                           dict->getStringValue_json(options, "startCharMap", ""));
    }
    // Runs even when the map was not applied, so colours do not depend on the map's type.
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (atlas == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    std::string stringValue;
    std::string file;
    std::string startCharMap;
    float itemWidth = 0;
    float itemHeight = 0;
    // Stays -1 when the walk meets no charMapFileData; the test for 0 below then leaves the
    // label's string, map and cells alone.
    int type = -1;
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "stringValue") {
            stringValue = value;
        } else if (key == "charMapFileData") {
            type = getResourceType(loader, child);
            file = getResourcePath(loader, child, type);
        } else if (key == "itemWidth") {
            itemWidth = parseFloatValue(value);
        } else if (key == "itemHeight") {
            itemHeight = parseFloatValue(value);
        } else if (key == "startCharMap") {
            startCharMap = value;
        }
    });
    // The keys may come in any order, so the call waits until the walk is over. Keys that were
    // absent go in as empty strings or 0, whereas the JSON path asks for 24 by 32 cells.
    if (type == 0) atlas->setProperty(stringValue, file, clampedInt(itemWidth), clampedInt(itemHeight), startCharMap);
    endSetBasicProperties(widget);
}

}  // namespace editor
