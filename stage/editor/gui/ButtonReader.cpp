/*
 * Fills a button from the options of a UI file, from either JSON or a packed node. Both paths let
 * WidgetReader set the common properties first and then add the textures, the nine-slice settings
 * and the title. JSON values can be fetched by name in whatever order suits the button, while
 * packed keys come one at a time, so values that belong together are collected in locals and
 * applied after the pass.
 */
#include "stage/editor/gui/ButtonReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/Button.h"

namespace editor {

using stage::ui::Button;

// Ties the name "ButtonReader" to createInstance() for the object factory, which hands out the
// shared reader and not a new one per request.
stage::ObjectFactory::TInfo ButtonReader::__Type("ButtonReader", &ButtonReader::createInstance);

ButtonReader* ButtonReader::getInstance() {
    // Made on the first call and shared by later ones; the reader keeps no state about the button
    // it fills.
    static ButtonReader* instance = new ButtonReader();
    return instance;
}

stage::Ref* ButtonReader::createInstance() { return getInstance(); }

void ButtonReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    auto* button = dynamic_cast<Button*>(widget);
    // A widget that isn't a button still gets the common properties.
    if (button == nullptr) return WidgetReader::setPropsFromJsonDictionary(widget, options);
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const bool scale9 = dict->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    const TextureRecord normal = jsonTextureRecord(options, "normalData");
    button->loadTextureNormal(normal.path, normal.type);
    const TextureRecord pressed = jsonTextureRecord(options, "pressedData");
    button->loadTexturePressed(pressed.path, pressed.type);
    const TextureRecord disabled = jsonTextureRecord(options, "disabledData");
    button->loadTextureDisabled(disabled.path, disabled.type);
    if (scale9) {
        button->setCapInsets(jsonCapInsets(options, 0));
        // The size is set only if both keys are there; with just one of them the button keeps the
        // size it has.
        if (dict->checkObjectExist_json(options, "scale9Width") && dict->checkObjectExist_json(options, "scale9Height")) {
            button->setContentSize(stage::Size(dict->getFloatValue_json(options, "scale9Width"),
                                               dict->getFloatValue_json(options, "scale9Height")));
        }
    }
    // Without a "text" key the title is left alone, whereas colour, font size and font name are
    // always set, to white, 14 and the default font if their keys are missing.
    if (dict->checkObjectExist_json(options, "text")) button->setTitleText(dict->getStringValue_json(options, "text", ""));
    button->setTitleColor(
        jsonColor(options, "textColorR", "textColorG", "textColorB", stage::Color3B(255, 255, 255)));
    button->setTitleFontSize(float(dict->getIntValue_json(options, "fontSize", 14)));
    button->setTitleFontName(dict->getStringValue_json(options, "fontName", "微软雅黑"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* button = dynamic_cast<Button*>(widget);
    if (button == nullptr) return;
    // Opens the pass over the button's own keys; endSetBasicProperties() closes it once they have
    // all been handled.
    beginSetBasicProperties(widget);
    stage::Rect insets;
    stage::Size scale9Size;
    stage::Color3B titleColor(255, 255, 255);
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        // A key that belongs to the cap insets is stored in `insets` and needs no further
        // matching.
        if (setCapInsetFromBinary(key, value, insets)) return;
        if (key == "scale9Enable") {
            button->setScale9Enabled(parseBoolValue(value));
        } else if (key == "normalData" || key == "pressedData" || key == "disabledData") {
            // The three texture keys hold a record of their own, so the child node is read and not
            // its plain value.
            const TextureRecord texture = csbTextureRecord(loader, child);
            if (key == "normalData") button->loadTextureNormal(texture.path, texture.type);
            if (key == "pressedData") button->loadTexturePressed(texture.path, texture.type);
            if (key == "disabledData") button->loadTextureDisabled(texture.path, texture.type);
        } else if (key == "text") {
            button->setTitleText(value);
        } else if (key == "scale9Width") {
            scale9Size.width = parseFloatValue(value);
        } else if (key == "scale9Height") {
            scale9Size.height = parseFloatValue(value);
        } else if (key == "textColorR") {
            // The channels arrive as separate keys and are gathered here. If only "textColorR" is
            // stored, with 10, the title becomes (10, 255, 255).
            titleColor.r = uint8_t(parseIntValue(value));
        } else if (key == "textColorG") {
            titleColor.g = uint8_t(parseIntValue(value));
        } else if (key == "textColorB") {
            titleColor.b = uint8_t(parseIntValue(value));
        } else if (key == "fontSize") {
            button->setTitleFontSize(parseFloatValue(value));
        } else if (key == "fontName") {
            button->setTitleFontName(value);
        }
    });
    endSetBasicProperties(widget);
    // Asked after the pass, because "scale9Enable" may be stored behind the insets and sizes. With
    // nine-slice off, the collected values are dropped.
    if (button->isScale9Enabled()) {
        button->setCapInsets(insets);
        button->setContentSize(scale9Size);
    }
    // Set even if no colour key was found, which makes the title white as in the JSON path. Font
    // size and font name differ: here they change only if their keys are present.
    button->setTitleColor(titleColor);
}

}  // namespace editor
