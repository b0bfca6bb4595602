/*
 * Fills a panel from a UI layout file: size, clipping, background colours and image, and layout
 * type. The base reader runs first in both forms, and the panel's own keys are applied on top of
 * it. The JSON form supplies a default for many missing keys, with background colours that depend
 * on the kind of panel. The packed form gathers values that are spread over several keys and sets
 * them once the walk is done. Page views use the same code through a reader of their own, and
 * scroll and list views build on it, so a change here reaches them as well.
 */
#include "stage/editor/gui/LayoutReader.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/scene/Director.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/PageView.h"
#include "stage/ui/ScrollView.h"

namespace editor {

using stage::Color3B;
using stage::ui::Layout;

stage::ObjectFactory::TInfo LayoutReader::__Type("LayoutReader", &LayoutReader::createInstance);
stage::ObjectFactory::TInfo PageViewReader::__Type("PageViewReader", &PageViewReader::createInstance);

namespace {

// The JSON form's background colours when a file gives none, by the kind of panel.
struct PanelBackground {
    // color goes to the one-colour form of setBackGroundColor, start and end to the two-colour
    // form.
    Color3B color;
    Color3B start;
    Color3B end;
};

// dynamic_cast also accepts classes derived from the one named, so a kind that derives from
// another has to be tested before it. A panel that matches none of the three gets the last row.
PanelBackground panelBackgroundOf(Layout* layout) {
    using namespace stage::ui;
    if (dynamic_cast<PageView*>(layout)) return {{150, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    if (dynamic_cast<ListView*>(layout)) return {{150, 150, 255}, {255, 255, 255}, {150, 150, 255}};
    if (dynamic_cast<ScrollView*>(layout)) return {{255, 150, 100}, {255, 255, 255}, {255, 150, 100}};
    return {{150, 200, 255}, {255, 255, 255}, {150, 200, 255}};
}

// 0 to 2 pass through; other values, such as -1 or 3, become 0, so a damaged file cannot bring a
// number outside that range into the enumeration.
Layout::BackGroundColorType panelColorTypeOf(int v) {
    return Layout::BackGroundColorType(v >= 0 && v <= 2 ? v : 0);
}

// The same rule with a range of 0 to 3: 3 is kept and 4 becomes 0.
Layout::Type panelLayoutTypeOf(int v) { return Layout::Type(v >= 0 && v <= 3 ? v : 0); }

}  // namespace

LayoutReader* LayoutReader::getInstance() {
    static LayoutReader* instance = new LayoutReader();
    return instance;
}

stage::Ref* LayoutReader::createInstance() { return getInstance(); }

// Needed although the class adds no properties: without it the inherited getInstance would hand
// out the LayoutReader under this class's name.
PageViewReader* PageViewReader::getInstance() {
    static PageViewReader* instance = new PageViewReader();
    return instance;
}

stage::Ref* PageViewReader::createInstance() { return getInstance(); }

void LayoutReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (panel == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // A panel that adapts to the screen ignores the stored width and height. This runs after the
    // base reader, so the size chosen here replaces one set there.
    if (dict->getBooleanValue_json(options, P_AdaptScreen)) {
        panel->setContentSize(stage::Director::getInstance()->getWinSize());
    } else {
        panel->setContentSize(
            stage::Size(dict->getFloatValue_json(options, P_Width), dict->getFloatValue_json(options, P_Height)));
    }
    panel->setClippingEnabled(dict->getBooleanValue_json(options, "clipAble"));
    const bool scale9 = dict->getBooleanValue_json(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9);
    // With no bgColor keys in the file, a list view gets 150, 150, 255 and a plain panel 150, 200,
    // 255.
    const PanelBackground defaults = panelBackgroundOf(panel);
    const Color3B color = jsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.color);
    const Color3B start = jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const Color3B end = jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    panel->setBackGroundColorVector(
        stage::Vec2(dict->getFloatValue_json(options, "vectorX"), dict->getFloatValue_json(options, "vectorY", -0.5f)));
    const int colorOpacity = dict->getIntValue_json(options, "bgColorOpacity", 100);
    panel->setBackGroundColorType(panelColorTypeOf(dict->getIntValue_json(options, "colorType", 1)));
    // The gradient pair and the single colour are both handed over, whatever the colour type is.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    // The cast keeps the low 8 bits: 255 stays 255, while 300 becomes 300 - 256 = 44.
    panel->setBackGroundColorOpacity(uint8_t(colorOpacity));
    const TextureRecord image = jsonTextureRecord(options, "backGroundImageData");
    panel->setBackGroundImage(image.path, image.type);
    if (scale9) {
        panel->setBackGroundImageCapInsets(jsonCapInsets(options, 1));
    }
    panel->setLayoutType(panelLayoutTypeOf(dict->getIntValue_json(options, "layoutType")));
    // The image's tint and opacity have no background keys of their own; they come from the P_
    // colour and opacity keys, with white and 255 when absent.
    panel->setBackGroundImageColor(jsonColor(options, P_ColorR, P_ColorG, P_ColorB, Color3B(255, 255, 255)));
    panel->setBackGroundImageOpacity(uint8_t(dict->getIntValue_json(options, P_Opacity, 255)));
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (panel == nullptr) return;
    beginSetBasicProperties(widget);
    // Starts from the panel's present value, so a file without bgColorOpacity leaves it as it was.
    // The colours, vector and layout type below start from fixed defaults instead and are written
    // to the panel even if no key sets them.
    int colorOpacity = panel->getBackGroundColorOpacity();
    Color3B color, start, end;
    stage::Vec2 vector;
    stage::Rect insets;
    int layoutType = 0;
    forEachOwnPackedKey(widget, loader, node, [&](stExpCsbNode* child, const std::string& key, const char* value) {
        if (setCapInsetFromBinary(key, value, insets)) return;
        if (key == P_AdaptScreen) {
            // Not a local: the flag outlives the walk, and this method sets no size from it
            // itself.
            adaptScreen = parseBoolValue(value);
        } else if (key == "clipAble") {
            panel->setClippingEnabled(parseBoolValue(value));
        } else if (key == "backGroundScale9Enable") {
            panel->setBackGroundImageScale9Enabled(parseBoolValue(value));
        } else if (key == "bgColorR") {
            // A colour arrives as three separate keys, so its parts are gathered here and set
            // together after the walk.
            color.r = uint8_t(parseIntValue(value));
        } else if (key == "bgColorG") {
            color.g = uint8_t(parseIntValue(value));
        } else if (key == "bgColorB") {
            color.b = uint8_t(parseIntValue(value));
        } else if (key == "bgStartColorR") {
            start.r = uint8_t(parseIntValue(value));
        } else if (key == "bgStartColorG") {
            start.g = uint8_t(parseIntValue(value));
        } else if (key == "bgStartColorB") {
            start.b = uint8_t(parseIntValue(value));
        } else if (key == "bgEndColorR") {
            end.r = uint8_t(parseIntValue(value));
        } else if (key == "bgEndColorG") {
            end.g = uint8_t(parseIntValue(value));
        } else if (key == "bgEndColorB") {
            end.b = uint8_t(parseIntValue(value));
        } else if (key == "vectorX") {
            vector.x = parseFloatValue(value);
        } else if (key == "vectorY") {
            vector.y = parseFloatValue(value);
        } else if (key == "bgColorOpacity") {
            colorOpacity = parseIntValue(value) & 0xff;
        } else if (key == "colorType") {
            panel->setBackGroundColorType(panelColorTypeOf(parseIntValue(value)));
        } else if (key == "backGroundImageData") {
            // An entry with no children leaves the panel's present image in place. The return
            // leaves just this callback, not setPropsFromBinary.
            if (child->GetChildNum() == 0) return;
            const TextureRecord image = csbTextureRecord(loader, child);
            panel->setBackGroundImage(image.path, image.type);
        } else if (key == "layoutType") {
            layoutType = parseIntValue(value);
        }
    });
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(uint8_t(colorOpacity));
    // Neither pendingColor nor pendingOpacity is a local of this method. They are state kept
    // outside it, so the panel has to be finished before another widget is started.
    panel->setBackGroundImageColor(pendingColor);
    panel->setBackGroundImageOpacity(uint8_t(pendingOpacity & 0xff));
    // Asked after the walk, since the switch and the insets may come in either order.
    if (panel->isBackGroundImageScale9Enabled()) panel->setBackGroundImageCapInsets(insets);
    panel->setLayoutType(panelLayoutTypeOf(layoutType));
    endSetBasicProperties(widget);
}

}  // namespace editor
