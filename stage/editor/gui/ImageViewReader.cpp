/*
 * Fills an image view from a UI layout file: its texture, nine-slice switch, insets and size. The
 * base reader runs first in both forms, and a widget of another class gets nothing beyond that.
 * The JSON form looks its keys up in the order it needs them, while the packed form takes them as
 * they come and holds the insets back until the walk is over.
 */
#include "stage/editor/gui/ImageViewReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/ImageView.h"

namespace editor {

stage::ObjectFactory::TInfo ImageViewReader::__Type("ImageViewReader", &ImageViewReader::createInstance);

ImageViewReader* ImageViewReader::getInstance() {
    static ImageViewReader* instance = new ImageViewReader();
    return instance;
}

stage::Ref* ImageViewReader::createInstance() { return getInstance(); }

void ImageViewReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    auto* image = dynamic_cast<stage::ui::ImageView*>(widget);
    if (image == nullptr) return WidgetReader::setPropsFromJsonDictionary(widget, options);
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const TextureRecord texture = jsonTextureRecord(options, "fileNameData");
    image->loadTexture(texture.path, texture.type);
    bool scale9 = false;
    // Without the key the widget keeps its own nine-slice setting, and the size and insets below
    // are skipped too.
    if (dict->checkObjectExist_json(options, "scale9Enable")) {
        scale9 = dict->getBooleanValue_json(options, "scale9Enable");
        image->setScale9Enabled(scale9);
    }
    if (scale9) {
        image->setContentSize(stage::Size(dict->getFloatValue_json(options, "scale9Width", 80),
                                          dict->getFloatValue_json(options, "scale9Height", 80)));
        image->setCapInsets(jsonCapInsets(options, 1));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* image = dynamic_cast<stage::ui::ImageView*>(widget);
    if (image == nullptr) return;
    beginSetBasicProperties(widget);
    stage::Rect insets;
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        // True means the key was an inset and has been dealt with, so the tests below are not
        // needed.
        if (setCapInsetFromBinary(key, value, insets)) return;
        if (key == "scale9Enable") {
            image->setScale9Enabled(parseBoolValue(value));
        } else if (key == "fileNameData") {
            const TextureRecord texture = csbTextureRecord(loader, child);
            image->loadTexture(texture.path, texture.type);
        } else if (key == "scale9Width") {
            // Width and height are separate keys, so each replaces one side and keeps the other:
            // 100 x 40 becomes 200 x 40 after a width of 200, then 200 x 60 after a height of 60.
            image->setContentSize(stage::Size(parseFloatValue(value), image->getContentSize().height));
        } else if (key == "scale9Height") {
            image->setContentSize(stage::Size(image->getContentSize().width, parseFloatValue(value)));
        }
    });
    // Asked after the walk, because scale9Enable may come later than the inset keys.
    if (image->isScale9Enabled()) image->setCapInsets(insets);
    endSetBasicProperties(widget);
}

}  // namespace editor
