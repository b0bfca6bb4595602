/*
 * Builds the widget tree of an older JSON UI file, in which class names such as "Panel" or
 * "LabelAtlas" stand beside flat options. widgetFromJsonDictionary looks the class up in a table,
 * makes the widget, runs the property method of that row and then calls itself for the children.
 * The property methods share a frame: common properties first, then those of the class, then
 * colour, anchor and flipping. Image names pass through imageName and imageType, which rely on
 * filePath having been set by createWidgetFromJsonDocument. The depth counter is shared by the
 * whole recursion and must be balanced.
 */
#include "stage/editor/gui/WidgetPropertiesReader0250.h"

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Director.h"
#include "stage/ui/Button.h"
#include "stage/ui/CheckBox.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LoadingBar.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/Slider.h"
#include "stage/ui/Text.h"
#include "stage/ui/TextAtlas.h"
#include "stage/ui/TextBMFont.h"
#include "stage/ui/TextField.h"

namespace editor {

using namespace stage::ui;

namespace {

// Deeper trees are cut: building recurses once per level.
constexpr int kOldGuiMaxDepth = 128;

using OldPropsStep = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);

// Ties a class name in the file to the function that makes the widget and the method that fills
// it. The two must fit together: a property method casts the widget to its class and skips the
// class's own part if the cast fails. props is a member pointer, so it is called on the reader.
struct OldGuiClass {
    const char* name;
    Widget* (*create)();
    OldPropsStep props;
};

// Wraps W::create so that the rows can hold one function type returning Widget*, whatever pointer
// type the class itself returns.
template <class W>
Widget* createOldGuiWidget() {
    return W::create();
}

// Names are compared exactly as written in the file, without getGUIClassName. Some rows share a
// class: "Label" and "TextArea" are both Text, "Button" and "TextButton" both Button, "ScrollView"
// and "DragPanel" both ScrollView. A new class needs a row here and a property method.
const OldGuiClass kOldGuiClasses[] = {
    {"Button", &createOldGuiWidget<Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &createOldGuiWidget<CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &createOldGuiWidget<Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &createOldGuiWidget<TextAtlas>,
     &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LoadingBar", &createOldGuiWidget<LoadingBar>,
     &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"ScrollView", &createOldGuiWidget<ScrollView>,
     &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"TextArea", &createOldGuiWidget<Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextButton", &createOldGuiWidget<Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextField", &createOldGuiWidget<TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &createOldGuiWidget<ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &createOldGuiWidget<Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"Slider", &createOldGuiWidget<Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
    {"LabelBMFont", &createOldGuiWidget<TextBMFont>,
     &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"DragPanel", &createOldGuiWidget<ScrollView>,
     &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
};

// The fallback goes to each channel separately, so a file that gives only red gets def for green
// and blue. The cast keeps the low eight bits: 300 becomes 44.
stage::Color3B oldGuiColor(const rapidjson::Value& options, const char* r, const char* g, const char* b, int def) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    return stage::Color3B(uint8_t(dict->getIntValue_json(options, r, def)), uint8_t(dict->getIntValue_json(options, g, def)),
                          uint8_t(dict->getIntValue_json(options, b, def)));
}

// The callers use this only in scale-9 mode, for buttons, images and layout backgrounds.
stage::Rect oldGuiCapInsets(const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    return stage::Rect(dict->getFloatValue_json(options, "capInsetsX"), dict->getFloatValue_json(options, "capInsetsY"),
                       dict->getFloatValue_json(options, "capInsetsWidth"),
                       dict->getFloatValue_json(options, "capInsetsHeight"));
}

// Used where a missing key must leave the widget's own value in place instead of writing the
// helper's default over it.
bool oldGuiHas(const rapidjson::Value& options, const char* key) {
    return DictionaryHelper::getInstance()->checkObjectExist_json(options, key);
}

// Serves sizes stored as two keys: with one of them missing, the size is not applied at all.
bool oldGuiHasBoth(const rapidjson::Value& options, const char* a, const char* b) {
    return oldGuiHas(options, a) && oldGuiHas(options, b);
}

}  // namespace

// The shared routine does the work and comes back to this class through widgetFromJsonDictionary
// for the tree.
Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& document, const std::string& folder,
                                                 const std::string& fileName) {
    return createWidgetFromJsonDocument(document, folder, fileName);
}

// Builds one widget and, by recursion, everything below it. Returns null when the class is unknown
// or the widget cannot be made; the caller then goes on without that branch.
Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& json) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const std::string className = dict->getStringValue_json(json, "classname", "");
    const OldGuiClass* kind = nullptr;
    // The names in the table differ from one another, so at most one row matches and running on
    // after a match changes nothing.
    for (const OldGuiClass& c : kOldGuiClasses) {
        if (className == c.name) kind = &c;
    }
    if (kind == nullptr) {
        // Without a widget its children have no parent: the subtree is dropped.
        if (dict->getArrayCount_json(json, "children") > 0) {
            stage::log("editor: UI class \"%s\" is unknown; its subtree is skipped", className.c_str());
        }
        return nullptr;
    }
    Widget* widget = kind->create();
    if (widget == nullptr) return nullptr;
    (this->*kind->props)(widget, dict->getSubDictionary_json(json, "options"));
    // The widget's own properties are complete at this point, so children are added to a parent
    // that already has its size and textures.
    const int children = dict->getArrayCount_json(json, "children");
    // With the root at depth 0, a widget at depth 128 is still made and returned, but its children
    // are not. A leaf at that depth passes without a message because it has none.
    if (children > 0 && _depth >= kOldGuiMaxDepth) {
        stage::log("editor: UI file nests widgets deeper than %d levels; the rest is skipped", kOldGuiMaxDepth);
        return widget;
    }
    ++_depth;
    // Children are added in file order.
    for (int i = 0; i < children; ++i) {
        Widget* child = widgetFromJsonDictionary(dict->getDictionaryFromArray_json(json, "children", i));
        // A null child drops only its own branch; its siblings are still read.
        if (child != nullptr) widget->addChild(child);
    }
    // Undoes the increment so that the next sibling branch starts at the same depth. The early
    // returns above come before the increment and so need no counterpart.
    --_depth;
    return widget;
}

// One flag covers the whole options dictionary, so the images of a widget are either all sprite
// frames or all files; a button cannot mix the two.
Widget::TextureResType WidgetPropertiesReader0250::imageType(const rapidjson::Value& options) {
    return DictionaryHelper::getInstance()->getBooleanValue_json(options, "useMergedTexture")
               ? Widget::TextureResType::PLIST
               : Widget::TextureResType::LOCAL;
}

// Frame names are used as written, because they are looked up in the loaded sheets. File names get
// the folder in front: with filePath "ui/", "a.png" becomes "ui/a.png".
std::string WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key) const {
    const char* name = DictionaryHelper::getInstance()->getStringValue_json(options, key, "");
    // Without this an empty file name would turn into the bare folder path; as it is, the texture
    // loaders receive an empty name.
    if (name[0] == '\0') return std::string();
    return imageType(options) == Widget::TextureResType::PLIST ? std::string(name) : filePath + name;
}

// The common first step of the property methods; scroll views reach it through the layout method.
// Size, tags, touch, name, position and order are written in any case, while the keys tested with
// oldGuiHas change the widget only when present.
void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // Set ahead of the size, so that the size below is applied with the widget already in its
    // saved mode.
    if (oldGuiHas(options, "ignoreSize")) widget->ignoreContentAdaptWithSize(dict->getBooleanValue_json(options, "ignoreSize"));
    widget->setContentSize(stage::Size(dict->getFloatValue_json(options, "width"), dict->getFloatValue_json(options, "height")));
    widget->setTag(dict->getIntValue_json(options, "tag"));
    widget->setActionTag(dict->getIntValue_json(options, "actiontag"));
    widget->setTouchEnabled(dict->getBooleanValue_json(options, "touchAble"));
    widget->setName(dict->getStringValue_json(options, "name", "default"));
    widget->setPosition(stage::Vec2(dict->getFloatValue_json(options, "x"), dict->getFloatValue_json(options, "y")));
    // Without these keys the widget keeps its own scale, rotation and visibility. Reading them
    // unconditionally could write the helper's default, and a scale of 0 would make the widget
    // vanish.
    if (oldGuiHas(options, "scaleX")) widget->setScaleX(dict->getFloatValue_json(options, "scaleX"));
    if (oldGuiHas(options, "scaleY")) widget->setScaleY(dict->getFloatValue_json(options, "scaleY"));
    if (oldGuiHas(options, "rotation")) widget->setRotation(dict->getFloatValue_json(options, "rotation"));
    if (oldGuiHas(options, "visible")) widget->setVisible(dict->getBooleanValue_json(options, "visible"));
    widget->setLocalZOrder(dict->getIntValue_json(options, "ZOrder"));
}

// The common last step of the property methods, run after the textures are loaded and the class's
// own values are set. Missing colour keys give white, whereas a missing opacity leaves the
// widget's own.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // The mask keeps the value within a byte: 255 stays 255, and 256 wraps to 0.
    if (oldGuiHas(options, "opacity")) widget->setOpacity(uint8_t(dict->getIntValue_json(options, "opacity") & 0xff));
    widget->setColor(oldGuiColor(options, "colorR", "colorG", "colorB", 255));
    setAnchorPointForWidget(widget, options);
    widget->setFlippedX(dict->getBooleanValue_json(options, "flipX"));
    widget->setFlippedY(dict->getBooleanValue_json(options, "flipY"));
}

// Sets the images before the insets and the scale-9 size, and the title last. The title's text,
// size and font are optional, but its colour is written in any case, white when the keys are
// missing.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<Button*>(widget);
    if (button != nullptr) {
        const bool scale9 = dict->getBooleanValue_json(options, "scale9Enable");
        button->setScale9Enabled(scale9);
        button->loadTextures(imageName(options, "normal"), imageName(options, "pressed"), imageName(options, "disabled"),
                             imageType(options));
        if (scale9) {
            button->setCapInsets(oldGuiCapInsets(options));
            // This size replaces the width and height from the common step, and only in scale-9
            // mode with both keys present.
            if (oldGuiHasBoth(options, "scale9Width", "scale9Height")) {
                button->setContentSize(stage::Size(dict->getFloatValue_json(options, "scale9Width"),
                                                   dict->getFloatValue_json(options, "scale9Height")));
            }
        }
        const char* text = dict->getStringValue_json(options, "text");
        // Null means that the file gives no text, and the title stays as it was; an empty string
        // is still applied. The font name below is treated the same way.
        if (text != nullptr) button->setTitleText(text);
        button->setTitleColor(oldGuiColor(options, "textColorR", "textColorG", "textColorB", 255));
        if (oldGuiHas(options, "fontSize")) button->setTitleFontSize(float(dict->getIntValue_json(options, "fontSize")));
        const char* font = dict->getStringValue_json(options, "fontName");
        if (font != nullptr) button->setTitleFontName(font);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Loads five images under one texture type. Their order follows the loadTextures parameters and
// not the names: box, selected box, cross, then the two disabled ones.
void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* box = dynamic_cast<CheckBox*>(widget)) {
        box->loadTextures(imageName(options, "backGroundBox"), imageName(options, "backGroundBoxSelected"),
                          imageName(options, "frontCross"), imageName(options, "backGroundBoxDisabled"),
                          imageName(options, "frontCrossDisabled"), imageType(options));
        // The state is set once the images are in place, and counts as off or on purely by this
        // flag.
        box->setSelectedState(DictionaryHelper::getInstance()->getBooleanValue_json(options, "selectedState"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Loads one image and, in scale-9 mode, gives it a size of its own and cap insets. Otherwise the
// size from the common step is the last one set here.
void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* image = dynamic_cast<ImageView*>(widget)) {
        const std::string name = imageName(options, "fileName");
        const bool scale9 = dict->getBooleanValue_json(options, "scale9Enable");
        image->setScale9Enabled(scale9);
        image->loadTexture(name, imageType(options));
        // Size and insets wait until the texture is loaded, so they are applied to the final
        // image.
        if (scale9) {
            if (oldGuiHasBoth(options, "scale9Width", "scale9Height")) {
                image->setContentSize(stage::Size(dict->getFloatValue_json(options, "scale9Width"),
                                                  dict->getFloatValue_json(options, "scale9Height")));
            }
            image->setCapInsets(oldGuiCapInsets(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Fills both "Label" and "TextArea", which differ only in the keys the file brings. The font name
// is passed on as it is, without the search beside the UI file that TextReader makes.
void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<Text*>(widget)) {
        label->setTouchScaleChangeEnabled(dict->getBooleanValue_json(options, "touchScaleEnable"));
        label->setString(dict->getStringValue_json(options, "text", ""));
        if (oldGuiHas(options, "fontSize")) label->setFontSize(dict->getIntValue_json(options, "fontSize"));
        const char* font = dict->getStringValue_json(options, "fontName");
        if (font != nullptr) label->setFontName(font);
        // A label without both area keys keeps the area it has.
        if (oldGuiHasBoth(options, "areaWidth", "areaHeight")) {
            label->setTextAreaSize(stage::Size(dict->getFloatValue_json(options, "areaWidth"),
                                               dict->getFloatValue_json(options, "areaHeight")));
        }
        if (oldGuiHas(options, "hAlignment")) {
            const int h = dict->getIntValue_json(options, "hAlignment");
            // Numbers outside 0 to 2 are not cast to the enum; 5, for one, gives LEFT. The
            // vertical alignment below falls back to TOP in the same way.
            label->setTextHorizontalAlignment(h >= 0 && h <= 2 ? stage::TextHAlignment(h) : stage::TextHAlignment::LEFT);
        }
        if (oldGuiHas(options, "vAlignment")) {
            const int v = dict->getIntValue_json(options, "vAlignment");
            label->setTextVerticalAlignment(v >= 0 && v <= 2 ? stage::TextVAlignment(v) : stage::TextVAlignment::TOP);
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Sets the label only from a complete record, because setProperty takes string, map, cell size and
// first character in one call.
void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    const char* charMap = dict->getStringValue_json(options, "charMapFile", "");
    // All five keys must exist and the map name must not be empty. If one is missing, the label
    // keeps what it had and only the common and colour steps take effect.
    const bool complete = oldGuiHas(options, "stringValue") && oldGuiHas(options, "charMapFile") &&
                          oldGuiHas(options, "itemWidth") && oldGuiHas(options, "itemHeight") &&
                          oldGuiHas(options, "startCharMap") && charMap[0] != '\0';
    if (atlas != nullptr && complete) {
        const std::string value = dict->getStringValue_json(options, "stringValue", "");
        const std::string start = dict->getStringValue_json(options, "startCharMap", "");
        const int width = dict->getIntValue_json(options, "itemWidth");
        const int height = dict->getIntValue_json(options, "itemHeight");
        atlas->setProperty(value, filePath + charMap, width, height, start);
        // Old files give the cell size in design pixels: the second call is the one kept.
        float scale = stage::Director::getInstance()->getContentScaleFactor();
        // Written as a negation so that NaN is caught as well as zero and negatives; a plain scale
        // <= 0 would let NaN through to the division.
        if (!(scale > 0)) scale = 1;
        // With a factor of 2, cells of 24 by 32 become 12 by 16. The cast drops the fraction, so a
        // width of 25 also gives 12.
        atlas->setProperty(value, filePath + charMap, int(float(width) / scale), int(float(height) / scale), start);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Both font and string are written whether or not their keys exist, with an empty string as the
// fallback.
void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<TextBMFont*>(widget)) {
        const char* font = dict->getStringValue_json(options, "fileName", "");
        // The folder is added only to a real name, as in imageName. The type flag is not
        // consulted, since a font is taken here as a file.
        label->setFntFile(font[0] != '\0' ? filePath + font : std::string());
        label->setString(dict->getStringValue_json(options, "text", ""));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Loads the texture before direction and percent, so both are applied to a bar that has its image.
void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
        bar->loadTexture(imageName(options, "texture"), imageType(options));
        // Only 1 selects RIGHT; any other number falls to LEFT, so no range check is needed.
        bar->setDirection(dict->getIntValue_json(options, "direction") == 1 ? LoadingBar::Direction::RIGHT
                                                                            : LoadingBar::Direction::LEFT);
        bar->setPercent(float(dict->getIntValue_json(options, "percent")));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Sets up the bar, the ball and the progress image. The bar is loaded only when its key exists,
// while the ball and progress images are loaded in any case, with an empty name if the file gives
// none.
void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* slider = dynamic_cast<Slider*>(widget)) {
        const bool scale9 = dict->getBooleanValue_json(options, "barTextureScale9Enable");
        slider->setScale9Enabled(scale9);
        const float length = dict->getFloatValue_json(options, "length");
        if (oldGuiHas(options, "barFileName")) {
            slider->loadBarTexture(imageName(options, "barFileName"), imageType(options));
            // The length takes effect only in scale-9 mode and with a bar image in the file. It
            // replaces the width and keeps the height: length 150 on a size of 40 by 12 gives 150
            // by 12.
            if (scale9) slider->setContentSize(stage::Size(length, slider->getContentSize().height));
        }
        slider->loadSlidBallTextures(imageName(options, "ballNormal"), imageName(options, "ballPressed"),
                                     imageName(options, "ballDisabled"), imageType(options));
        slider->setPercent(dict->getIntValue_json(options, "percent"));
        slider->loadProgressBarTexture(imageName(options, "progressBarFileName"), imageType(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Placeholder, font and touch size are optional and keep the field's own values when missing. The
// text is written in any case, empty when there is no key.
void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* field = dynamic_cast<TextField*>(widget)) {
        const char* placeHolder = dict->getStringValue_json(options, "placeHolder");
        if (placeHolder != nullptr) field->setPlaceHolder(placeHolder);
        field->setText(dict->getStringValue_json(options, "text", ""));
        if (oldGuiHas(options, "fontSize")) field->setFontSize(dict->getIntValue_json(options, "fontSize"));
        const char* font = dict->getStringValue_json(options, "fontName");
        if (font != nullptr) field->setFontName(font);
        // Both sides are required; one alone leaves the touch size unchanged.
        if (oldGuiHasBoth(options, "touchSizeWidth", "touchSizeHeight")) {
            field->setTouchSize(stage::Size(dict->getFloatValue_json(options, "touchSizeWidth"),
                                            dict->getFloatValue_json(options, "touchSizeHeight")));
        }
        const bool limited = dict->getBooleanValue_json(options, "maxLengthEnable");
        field->setMaxLengthEnabled(limited);
        // The limit is read only when the switch above is on, so a leftover maxLength in the file
        // has no effect. The password mask below follows the same rule.
        if (limited) field->setMaxLength(dict->getIntValue_json(options, "maxLength"));
        const bool password = dict->getBooleanValue_json(options, "passwordEnable");
        field->setPasswordEnabled(password);
        if (password) field->setPasswordStyleText(dict->getStringValue_json(options, "passwordStyleText", ""));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Fills panels, and also scroll views, which come here from their own method for the background
// part. The colours for both a single fill and a gradient are stored, whichever type the file
// selects.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        // A scroll view also passes the Layout cast, so it is singled out here: its clipping is
        // left as the widget has it and clipAble is not applied.
        if (dynamic_cast<ScrollView*>(widget) == nullptr) {
            layout->setClippingEnabled(dict->getBooleanValue_json(options, "clipAble"));
        }
        const bool scale9 = dict->getBooleanValue_json(options, "backGroundScale9Enable");
        layout->setBackGroundImageScale9Enabled(scale9);
        const stage::Color3B color = oldGuiColor(options, "bgColorR", "bgColorG", "bgColorB", 0);
        const stage::Color3B start = oldGuiColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
        const stage::Color3B end = oldGuiColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
        layout->setBackGroundColorVector(
            stage::Vec2(dict->getFloatValue_json(options, "vectorX"), dict->getFloatValue_json(options, "vectorY")));
        const int opacity = dict->getIntValue_json(options, "bgColorOpacity");
        const int colorType = dict->getIntValue_json(options, "colorType");
        // Only 0 to 2 are cast to the enum; anything else, such as 3 or -1, means no background
        // colour.
        layout->setBackGroundColorType(colorType >= 0 && colorType <= 2 ? Layout::BackGroundColorType(colorType)
                                                                          : Layout::BackGroundColorType::NONE);
        // The two overloads differ in meaning: this one takes the start and end of a gradient, the
        // next a single colour.
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(color);
        layout->setBackGroundColorOpacity(uint8_t(opacity & 0xff));
        layout->setBackGroundImage(imageName(options, "backGroundImage"), imageType(options));
        // Follows the background image, and only applies when that image is drawn in scale-9 mode.
        if (scale9) layout->setBackGroundImageCapInsets(oldGuiCapInsets(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Runs the whole layout method first, then adds inner size, direction and bounce. The inner size
// is therefore set after the view's own size from the common step.
void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (auto* scroll = dynamic_cast<ScrollView*>(widget)) {
        scroll->setInnerContainerSize(
            stage::Size(dict->getFloatValue_json(options, "innerWidth"), dict->getFloatValue_json(options, "innerHeight")));
        // Read as a float, so the range must be tested before the cast to int. Comparing with 4
        // and not 3 lets fractions through: 3.7 becomes 3, while 4 and -1 become 0.
        const float direction = dict->getFloatValue_json(options, "direction");
        // Out-of-range values (and NaN) leave no direction.
        const int d = direction >= 0 && direction < 4 ? int(direction) : 0;
        scroll->setDirection(ScrollView::Direction(d));
        scroll->setBounceEnabled(dict->getBooleanValue_json(options, "bounceEnable"));
    }
    // The layout method has already run this step; repeating it with the same options writes the
    // same values again.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

}  // namespace editor
