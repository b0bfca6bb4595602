/*
 * Applies the saved properties of a text label from JSON or binary data. Both paths send the font
 * name through one helper that looks for a font file beside the UI file, and both turn alignment
 * numbers into enum values through range-checked helpers. The JSON path fills in defaults for
 * string, size and font, while the binary path changes only what it meets keys for. The font
 * lookup uses the GUIReader's current file path, so that path must be set before a label is read.
 */
#include "stage/editor/gui/TextReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/platform/FileUtils.h"
#include "stage/ui/Text.h"

namespace editor {

using stage::ui::Text;

stage::ObjectFactory::TInfo TextReader::__Type("TextReader", &TextReader::createInstance);

namespace {

// A font shipped beside the UI file wins over a system font of the same name.
void setTextFontByFileChoice(Text* text, const std::string& name) {
    // Folder and name are joined as they are, so the folder has to end in its separator: "ui/" and
    // "a.ttf" give "ui/a.ttf".
    const std::string candidate = GUIReader::getInstance()->getFilePath() + name;
    // An empty name is kept out of the lookup, because the candidate would then be the bare folder
    // path.
    text->setFontName(!name.empty() && stage::FileUtils::getInstance()->isFileExist(candidate) ? candidate : name);
}

// The range test comes before the cast, so a file cannot put a number outside 0 to 2 into the
// enum: 3 and -1 both give LEFT.
stage::TextHAlignment textHAlignmentOf(int v) {
    return v >= 0 && v <= 2 ? stage::TextHAlignment(v) : stage::TextHAlignment::LEFT;
}

// Works as the horizontal one does, but falls back to TOP.
stage::TextVAlignment textVAlignmentOf(int v) {
    return v >= 0 && v <= 2 ? stage::TextVAlignment(v) : stage::TextVAlignment::TOP;
}

}  // namespace

TextReader* TextReader::getInstance() {
    static TextReader* instance = new TextReader();
    return instance;
}

stage::Ref* TextReader::createInstance() { return getInstance(); }

void TextReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* text = dynamic_cast<Text*>(widget);
    if (text == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    text->setTouchScaleChangeEnabled(dict->getBooleanValue_json(options, "touchScaleEnable"));
    text->setString(dict->getStringValue_json(options, "text", "Text Label"));
    text->setFontSize(dict->getIntValue_json(options, "fontSize", 20));
    setTextFontByFileChoice(text, dict->getStringValue_json(options, "fontName", "微软雅黑"));
    // The area is set only as a pair; with one key missing the label keeps its area.
    if (dict->checkObjectExist_json(options, "areaWidth") && dict->checkObjectExist_json(options, "areaHeight")) {
        text->setTextAreaSize(stage::Size(dict->getFloatValue_json(options, "areaWidth"),
                                          dict->getFloatValue_json(options, "areaHeight")));
    }
    // Tested for presence, so a file without the key leaves the label's alignment alone instead of
    // forcing LEFT.
    if (dict->checkObjectExist_json(options, "hAlignment")) {
        text->setTextHorizontalAlignment(textHAlignmentOf(dict->getIntValue_json(options, "hAlignment")));
    }
    if (dict->checkObjectExist_json(options, "vAlignment")) {
        text->setTextVerticalAlignment(textVAlignmentOf(dict->getIntValue_json(options, "vAlignment")));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* text = dynamic_cast<Text*>(widget);
    if (text == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "touchScaleEnable") {
            text->setTouchScaleChangeEnabled(parseBoolValue(value));
        } else if (key == "text") {
            text->setString(value);
        } else if (key == "fontSize") {
            text->setFontSize(parseIntValue(value));
        } else if (key == "fontName") {
            setTextFontByFileChoice(text, value);
        } else if (key == "areaWidth") {
            // The sides come as separate keys, so each keeps the other from the label: width 100
            // on a 0 by 0 area gives 100 by 0, and height 30 then completes it.
            text->setTextAreaSize(stage::Size(parseFloatValue(value), text->getTextAreaSize().height));
        } else if (key == "areaHeight") {
            text->setTextAreaSize(stage::Size(text->getTextAreaSize().width, parseFloatValue(value)));
        } else if (key == "hAlignment") {
            text->setTextHorizontalAlignment(textHAlignmentOf(parseIntValue(value)));
        } else if (key == "vAlignment") {
            text->setTextVerticalAlignment(textVAlignmentOf(parseIntValue(value)));
        }
    });
    endSetBasicProperties(widget);
}

}  // namespace editor
