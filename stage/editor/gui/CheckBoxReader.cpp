/*
 * Fills a check box from a UI layout file, in JSON or packed form. One table ties the texture keys
 * to the loading operations of CheckBox, and both forms use it, so a further texture needs a new
 * row and no new branch. The JSON path walks the table and looks each key up in the file; the
 * packed path walks the file's keys and looks each one up in the table. One shared reader serves
 * the object factory and direct callers.
 */
#include "stage/editor/gui/CheckBoxReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/CheckBox.h"

namespace editor {

using stage::ui::CheckBox;

stage::ObjectFactory::TInfo CheckBoxReader::__Type("CheckBoxReader", &CheckBoxReader::createInstance);

namespace {

// The texture keys in the order the JSON form loads them, with their loading operations.
struct CheckBoxTextureKey {
    const char* key;
    void (CheckBox::*load)(const std::string&, stage::ui::Widget::TextureResType);
};

const CheckBoxTextureKey kCheckBoxTextureKeys[] = {
    {"backGroundBoxData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

CheckBoxReader* CheckBoxReader::getInstance() {
    static CheckBoxReader* instance = new CheckBoxReader();
    return instance;
}

stage::Ref* CheckBoxReader::createInstance() { return getInstance(); }

void CheckBoxReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* box = dynamic_cast<CheckBox*>(widget);
    // The base properties are already applied at this point, so a widget of another class still
    // gets those.
    if (box == nullptr) return;
    for (const CheckBoxTextureKey& k : kCheckBoxTextureKeys) {
        const TextureRecord texture = jsonTextureRecord(options, k.key);
        (box->*k.load)(texture.path, texture.type);
    }
    box->setSelectedState(DictionaryHelper::getInstance()->getBooleanValue_json(options, "selectedState"));
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* box = dynamic_cast<CheckBox*>(widget);
    // A widget of another class takes the whole base path here; a check box skips that call and is
    // filled between begin and end below.
    if (box == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "selectedState") box->setSelectedState(parseBoolValue(value));
        for (const CheckBoxTextureKey& k : kCheckBoxTextureKeys) {
            // The keys in the table are distinct, so at most one row matches.
            if (key != k.key) continue;
            const TextureRecord texture = csbTextureRecord(loader, child);
            (box->*k.load)(texture.path, texture.type);
        }
    });
    endSetBasicProperties(widget);
}

}  // namespace editor
