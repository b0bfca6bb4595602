/*
 * Translates class names from UI files into widget and reader names, makes objects from those
 * names through the ObjectFactory, and does the work around the widget tree of a JSON file.
 * createWidgetFromJsonDocument loads the sprite sheets, stores the design size, has the subclass
 * build the tree through widgetFromJsonDictionary, and then hands the animations and the root to
 * ActionManagerEx. The order matters, because the tree may use the sheets and the folder, and the
 * animations need a finished root.
 */
#include "stage/editor/gui/WidgetPropertiesReader.h"

#include "stage/editor/gui/ActionManagerEx.h"

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/gui/WidgetReader.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Director.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/Button.h"
#include "stage/ui/CheckBox.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/LoadingBar.h"
#include "stage/ui/PageView.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/Slider.h"
#include "stage/ui/Text.h"
#include "stage/ui/TextAtlas.h"
#include "stage/ui/TextBMFont.h"
#include "stage/ui/TextField.h"

namespace editor {

using stage::ui::Widget;

// A name outside the list passes through unchanged, so names that already are widget classes need
// no entry.
std::string WidgetPropertiesReader::getGUIClassName(const std::string& name) {
    if (name == "Panel") return "Layout";
    if (name == "TextArea" || name == "Label") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

Widget* WidgetPropertiesReader::createGUI(const std::string& name) {
    return dynamic_cast<Widget*>(stage::ObjectFactory::getInstance()->createObject(getGUIClassName(name)));
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& name) {
    // The name is mapped before the suffix is added: "Panel" gives "LayoutReader", while "Slider"
    // gives "SliderReader".
    return getGUIClassName(name) + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget) {
    using namespace stage::ui;
    // A null widget gives an empty name, which keeps it apart from the "WidgetReader" of a plain
    // widget.
    if (widget == nullptr) return std::string();
    // Derived classes before their bases: list and page views are scroll views or
    // layouts, scroll views are layouts.
    if (dynamic_cast<Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget)) return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& name) {
    // The cast gives null both when the factory makes nothing and when the object is no reader.
    // Readers such as SliderReader give out a shared instance here, so the result is not the
    // caller's to delete.
    return dynamic_cast<WidgetReaderProtocol*>(stage::ObjectFactory::getInstance()->createObject(name));
}

void WidgetPropertiesReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setAnchorPointForWidget(widget, options);
}

Widget* WidgetPropertiesReader::createWidgetFromJsonDocument(const rapidjson::Value& document,
                                                             const std::string& folder,
                                                             const std::string& fileName) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // Must be set before the tree is built, since a subclass may put it in front of the file names
    // it reads there.
    filePath = folder;
    // Sheets are loaded ahead of the tree so that widgets can name the frames in them.
    const int textures = dict->getArrayCount_json(document, "textures");
    for (int i = 0; i < textures; ++i) {
        const char* sheet = dict->getStringValueFromArray_json(document, "textures", i);
        if (sheet == nullptr) {
            stage::log("editor: UI file \"%s\" has a sprite sheet that is not a name; skipped", fileName.c_str());
            continue;
        }
        // Plain joining: the folder must bring its own separator, as in "ui/" and "a.plist".
        stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + sheet);
    }
    const float designWidth = dict->getFloatValue_json(document, "designWidth");
    const float designHeight = dict->getFloatValue_json(document, "designHeight");
    // One missing side is enough to drop the pair: 0 by 640 stores the window size, not a flat
    // design size.
    if (designWidth <= 0 || designHeight <= 0) {
        GUIReader::getInstance()->storeFileDesignSize(fileName.c_str(), stage::Director::getInstance()->getWinSize());
    } else {
        GUIReader::getInstance()->storeFileDesignSize(fileName.c_str(), stage::Size(designWidth, designHeight));
    }
    // Without a tree there is no widget to make, nor a class to name.
    const rapidjson::Value& tree = dict->getSubDictionary_json(document, "widgetTree");
    Widget* root = tree.IsObject() ? widgetFromJsonDictionary(tree) : nullptr;
    // Also reached when the root's class is unknown to the subclass. The sheets and the design
    // size stay registered even though no widget comes back.
    if (root == nullptr) {
        stage::log("editor: UI file \"%s\" has no root widget", fileName.c_str());
        return nullptr;
    }
    // A root layout saved without a size takes the design size read from the file, not the window
    // size stored as a fallback above. Roots that are not layouts keep their zero size.
    if (root->getContentSize().equals(stage::Size::ZERO)) {
        if (auto* layout = dynamic_cast<stage::ui::Layout*>(root)) layout->setContentSize(stage::Size(designWidth, designHeight));
    }
    // Also without "animation": the file then has an empty list of animations.
    ActionManagerEx::getInstance()->initWithDictionary(fileName.c_str(), dict->getSubDictionary_json(document, "animation"),
                                                       root);
    return root;
}

}  // namespace editor
