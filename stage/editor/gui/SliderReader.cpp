/*
 * Applies saved slider properties to an existing widget, from a JSON dictionary or from the nodes
 * of a binary file. The JSON path lets the base reader set the common properties first, then sets
 * the slider's own, then the colours. The binary path gathers values in one walk over the keys,
 * between beginSetBasicProperties and endSetBasicProperties. In both, the saved length changes the
 * size only in scale-9 mode, and only after the bar texture is loaded. The class adds no state of
 * its own, so one instance can be shared.
 */
#include "stage/editor/gui/SliderReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/Slider.h"

namespace editor {

using stage::ui::Slider;

// The name equals the one WidgetPropertiesReader::getWidgetReaderClassName gives for a slider, so
// the two must change together.
stage::ObjectFactory::TInfo SliderReader::__Type("SliderReader", &SliderReader::createInstance);

SliderReader* SliderReader::getInstance() {
    static SliderReader* instance = new SliderReader();
    return instance;
}

// Returns the shared instance in spite of the name, so a caller must not treat the result as its
// own object.
stage::Ref* SliderReader::createInstance() { return getInstance(); }

void SliderReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    // The common properties are set by now; a widget of another class gets nothing more, not even
    // the colours.
    if (slider == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const bool scale9 = dict->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(dict->getIntValue_json(options, "percent"));
    const float length = dict->getFloatValue_json(options, "length", 290);
    const TextureRecord bar = jsonTextureRecord(options, "barFileNameData");
    slider->loadBarTexture(bar.path, bar.type);
    // Follows the bar texture, so the saved length replaces whatever width loading left. Only the
    // width changes: with length 200, a size of 64 by 14 becomes 200 by 14.
    if (scale9) slider->setContentSize(stage::Size(length, slider->getContentSize().height));
    const TextureRecord normal = jsonTextureRecord(options, "ballNormalData");
    slider->loadSlidBallTextureNormal(normal.path, normal.type);
    const TextureRecord pressed = jsonTextureRecord(options, "ballPressedData");
    slider->loadSlidBallTexturePressed(pressed.path, pressed.type);
    const TextureRecord disabled = jsonTextureRecord(options, "ballDisabledData");
    slider->loadSlidBallTextureDisabled(disabled.path, disabled.type);
    const TextureRecord progress = jsonTextureRecord(options, "progressBarData");
    slider->loadProgressBarTexture(progress.path, progress.type);
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    auto* slider = dynamic_cast<Slider*>(widget);
    if (slider == nullptr) return WidgetReader::setPropsFromBinary(widget, loader, node);
    beginSetBasicProperties(widget);
    // Starting from the slider's present percent lets a node without that key leave it unchanged.
    int percent = slider->getPercent();
    float length = 0;
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (key == "scale9Enable") {
            slider->setScale9Enabled(parseBoolValue(value));
        } else if (key == "percent") {
            percent = parseIntValue(value);
        } else if (key == "length") {
            length = parseFloatValue(value);
        } else if (key == "barFileNameData" || key == "ballNormalData" || key == "ballPressedData" ||
                   key == "ballDisabledData" || key == "progressBarData") {
            // These keys carry a record in the child node, so path and type are read from there
            // and not from value.
            const TextureRecord texture = csbTextureRecord(loader, child);
            if (key == "barFileNameData") slider->loadBarTexture(texture.path, texture.type);
            if (key == "ballNormalData") slider->loadSlidBallTextureNormal(texture.path, texture.type);
            if (key == "ballPressedData") slider->loadSlidBallTexturePressed(texture.path, texture.type);
            if (key == "ballDisabledData") slider->loadSlidBallTextureDisabled(texture.path, texture.type);
            if (key == "progressBarData") slider->loadProgressBarTexture(texture.path, texture.type);
        }
    });
    // Waits for the end of the walk because it needs the flag, the length and the loaded bar,
    // whose keys may come in any order.
    if (slider->isScale9Enabled()) slider->setContentSize(stage::Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    endSetBasicProperties(widget);
}

}  // namespace editor
