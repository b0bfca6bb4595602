/*
 * Applies a bitmap-font label's font file and string from JSON or binary data. Both paths set the
 * font only when its resource type is 0, and set the string independently of that. A widget of
 * another class gets only what the base reader does.
 */
#include "stage/editor/gui/TextBMFontReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/TextBMFont.h"

namespace editor {

using stage::ui::TextBMFont;

stage::ObjectFactory::TInfo TextBMFontReader::__Type("TextBMFontReader", &TextBMFontReader::createInstance);

TextBMFontReader* TextBMFontReader::getInstance() {
    static TextBMFontReader* instance = new TextBMFontReader();
    return instance;
}

stage::Ref* TextBMFontReader::createInstance() { return getInstance(); }

void TextBMFontReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (label == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const rapidjson::Value& record = dict->getSubDictionary_json(options, "fileNameData");
    // With another type the label keeps the font it had.
    if (dict->getIntValue_json(record, P_ResourceType) == 0) {
        label->setFntFile(getResourcePath(record, P_Path, 0));
    }
    // Set even without the key, with "Text Label" as the fallback; the binary path leaves the
    // string alone when it meets no "text" key.
    label->setString(dict->getStringValue_json(options, "text", "Text Label"));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* label = dynamic_cast<TextBMFont*>(widget);
    if (label == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "fileNameData") {
            const int type = getResourceType(loader, child);
            // The type is read first because getResourcePath needs it to form the path.
            if (type == 0) label->setFntFile(getResourcePath(loader, child, type));
        } else if (key == "text") {
            label->setString(value);
        }
    });
    endSetBasicProperties(widget);
}

}  // namespace editor
