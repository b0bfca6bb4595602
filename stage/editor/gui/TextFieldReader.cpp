/*
 * Applies the saved properties of an editable text field from JSON or binary data. The JSON path
 * sees the whole dictionary, so it can test for pairs of keys and read a limit or mask only when
 * its switch is on. The binary path meets one key at a time and applies it at once, without
 * waiting for related keys. That is why the two handle touch size, length limit and password mask
 * differently.
 */
#include "stage/editor/gui/TextFieldReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/TextField.h"

namespace editor {

using stage::ui::TextField;

stage::ObjectFactory::TInfo TextFieldReader::__Type("TextFieldReader", &TextFieldReader::createInstance);

TextFieldReader* TextFieldReader::getInstance() {
    static TextFieldReader* instance = new TextFieldReader();
    return instance;
}

stage::Ref* TextFieldReader::createInstance() { return getInstance(); }

void TextFieldReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<TextField*>(widget);
    if (field == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // HasMember may only be called on a JSON object, hence the IsObject test before it. Without
    // the key the field keeps its own placeholder, while the text below is set in any case.
    if (options.IsObject() && options.HasMember("placeHolder")) {
        field->setPlaceHolder(dict->getStringValue_json(options, "placeHolder", "input words here"));
    }
    field->setText(dict->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(dict->getIntValue_json(options, "fontSize", 20));
    field->setFontName(dict->getStringValue_json(options, "fontName", "微软雅黑"));
    // Half a size counts as none: if either key is missing, the touch size stays as it was.
    if (dict->checkObjectExist_json(options, "touchSizeWidth") &&
        dict->checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(stage::Size(dict->getFloatValue_json(options, "touchSizeWidth"),
                                        dict->getFloatValue_json(options, "touchSizeHeight")));
    }
    const bool maxLengthEnabled = dict->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    // With the limit off, a stored maxLength is ignored and the field's own limit value is left
    // alone.
    if (maxLengthEnabled) field->setMaxLength(dict->getIntValue_json(options, "maxLength", 10));
    const bool passwordEnabled = dict->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled) field->setPasswordStyleText(dict->getStringValue_json(options, "passwordStyleText", "*"));
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* field = dynamic_cast<TextField*>(widget);
    if (field == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "placeHolder") {
            field->setPlaceHolder(value);
        } else if (key == "text") {
            field->setText(value);
        } else if (key == "fontSize") {
            field->setFontSize(parseIntValue(value));
        } else if (key == "fontName") {
            field->setFontName(value);
        } else if (key == "touchSizeWidth") {
            // Width and height are separate keys, so each step takes the other side from the
            // field. Starting at 0 by 0, width 120 gives 120 by 0, and height 40 then gives 120 by
            // 40; the reverse order ends the same.
            field->setTouchSize(stage::Size(parseFloatValue(value), field->getTouchSize().height));
        } else if (key == "touchSizeHeight") {
            field->setTouchSize(stage::Size(field->getTouchSize().width, parseFloatValue(value)));
        } else if (key == "maxLengthEnable") {
            field->setMaxLengthEnabled(parseBoolValue(value));
        } else if (key == "maxLength") {
            // Applied whatever the switch says, since maxLengthEnable may only come later in the
            // walk. The same holds for passwordStyleText below.
            field->setMaxLength(parseIntValue(value));
        } else if (key == "passwordEnable") {
            field->setPasswordEnabled(parseBoolValue(value));
        } else if (key == "passwordStyleText") {
            field->setPasswordStyleText(value);
        }
    });
    endSetBasicProperties(widget);
}

}  // namespace editor
