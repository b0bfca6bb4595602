/*
 * Fills a loading bar from a UI layout file: texture, nine-slice insets, direction and percent.
 * Both forms run the base reader first and stop there for a widget of another class. The JSON form
 * gives a missing percent a fixed default, while the packed form keeps what the bar already has.
 * In both, the percent is set after the texture, direction and insets.
 */
#include "stage/editor/gui/LoadingBarReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/LoadingBar.h"

namespace editor {

using stage::ui::LoadingBar;

stage::ObjectFactory::TInfo LoadingBarReader::__Type("LoadingBarReader", &LoadingBarReader::createInstance);

namespace {

// 1 alone means RIGHT; 0, 2 and -1 all read as LEFT.
LoadingBar::Direction loadingDirectionOf(int v) {
    return v == 1 ? LoadingBar::Direction::RIGHT : LoadingBar::Direction::LEFT;
}

}  // namespace

LoadingBarReader* LoadingBarReader::getInstance() {
    static LoadingBarReader* instance = new LoadingBarReader();
    return instance;
}

stage::Ref* LoadingBarReader::createInstance() { return getInstance(); }

void LoadingBarReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    // Both branches run the base reader; this one ends there because the widget has no bar
    // properties to set.
    if (bar == nullptr) return WidgetReader::setPropsFromJsonDictionary(widget, options);
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const TextureRecord texture = jsonTextureRecord(options, "textureData");
    bar->loadTexture(texture.path, texture.type);
    const bool scale9 = dict->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    const stage::Rect insets = jsonCapInsets(options, 1);
    if (scale9) bar->setCapInsets(insets);
    // Set whether or not nine-slice is on, unlike the insets above.
    bar->setContentSize(stage::Size(dict->getFloatValue_json(options, P_Width), dict->getFloatValue_json(options, P_Height)));
    bar->setDirection(loadingDirectionOf(dict->getIntValue_json(options, "direction")));
    // Read as a whole number, and a file without the key gives 100.
    bar->setPercent(float(dict->getIntValue_json(options, "percent", 100)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (bar == nullptr) return;
    beginSetBasicProperties(widget);
    stage::Rect insets;
    // Starts from the bar's present percent, cut to a whole number, so a bar at 40 stays at 40
    // when the file has no percent key.
    int percent = int(bar->getPercent());
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (setCapInsetFromBinary(key, value, insets)) return;
        if (key == "scale9Enable") {
            bar->setScale9Enabled(parseBoolValue(value));
        } else if (key == "textureData") {
            const TextureRecord texture = csbTextureRecord(loader, child);
            bar->loadTexture(texture.path, texture.type);
        } else if (key == "direction") {
            bar->setDirection(loadingDirectionOf(parseIntValue(value)));
        } else if (key == "percent") {
            percent = parseIntValue(value);
        }
    });
    if (bar->isScale9Enabled()) bar->setCapInsets(insets);
    // Held back until the walk is over, so the file's texture, direction and insets are in place
    // first, whatever the order of its keys.
    bar->setPercent(float(percent));
    endSetBasicProperties(widget);
}

}  // namespace editor
