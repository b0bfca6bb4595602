/*
 * Builds a tree of UI widgets from either of two forms of an editor file, a JSON document or a
 * tree of packed nodes. Both forms follow the same recursion: make the widget by class name, let a
 * reader set its properties, then read the children and attach them with placeChild. A widget is
 * thus fully set up before its children are read, and a child before it is placed, which the
 * position arithmetic in placeChild depends on. The two recursions share the _depth counter as a
 * nesting limit. For packed files, the entry point also loads sprite sheets, stores the design
 * size and hands over the animations once the root exists.
 */
#include "stage/editor/gui/WidgetPropertiesReader0300.h"

#include "stage/editor/gui/ActionManagerEx.h"

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/gui/WidgetReader.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Utils.h"
#include "stage/scene/Director.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/PageView.h"

namespace editor {

using stage::ui::Widget;

namespace {

// Value kinds of packed nodes.
constexpr int kGuiCsbObject = 3;
constexpr int kGuiCsbArray = 4;
// Widget trees deeper than this come from damaged or hostile files.
constexpr int kGuiMaxWidgetDepth = 128;

// Counts one level of the widget tree being read while it lives.
struct GuiDepthStep {
    // Counting in the constructor and destructor keeps the depth right on every return path,
    // including the early ones for a widget that is too deep or cannot be made.
    explicit GuiDepthStep(int& depth) : depth(depth) { ++depth; }
    ~GuiDepthStep() { --depth; }
    // The count already includes the current widget, so with the root at 1, level 128 is still
    // read and level 129 is refused.
    bool tooDeep() const { return depth > kGuiMaxWidgetDepth; }
    // A reference, so that the destructor lowers the reader's own counter and not a copy.
    int& depth;
};

// The packed value of a node's child named `name` (the first one); null when absent.
stExpCsbNode* guiCsbChildNamed(CsbLoader* loader, stExpCsbNode* node, const char* name) {
    stExpCsbNode* children = node->GetChildArray(loader);
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        if (std::string(children[i].GetName(loader)) == name) return &children[i];
    }
    return nullptr;
}

}  // namespace

Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& document, const std::string& folder,
                                                 const std::string& fileName) {
    return createWidgetFromJsonDocument(document, folder, fileName);
}

// Finds the reader that sets a widget's properties, trying the class name from the file first. If
// that gives none, the reader is chosen by the widget object itself, and custom becomes true to
// tell the caller that the class's registered callback should also run. With no reader at all the
// result is null and custom stays false, so the widget keeps the state it was created with.
WidgetReaderProtocol* WidgetPropertiesReader0300::readerFor(const std::string& className, Widget* widget,
                                                            bool& custom) {
    custom = false;
    WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className));
    if (reader != nullptr) return reader;
    reader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
    // A widget kind whose own reader is not registered still gets the common properties.
    if (reader == nullptr) reader = createWidgetReaderProtocol("WidgetReader");
    custom = reader != nullptr;
    return reader;
}

// Returns null for a widget that is too deep or cannot be made. The calling level then skips that
// child and goes on with its siblings, so one bad branch does not cost the rest of the tree.
Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& json) {
    GuiDepthStep step(_depth);
    if (step.tooDeep()) {
        stage::log("editor: UI widget tree is nested more than %d deep; the deeper widgets are left out",
                   kGuiMaxWidgetDepth);
        return nullptr;
    }
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    const char* className = dict->getStringValue_json(json, "classname", "");
    Widget* widget = createGUI(className);
    if (widget == nullptr) {
        // Its children would have no parent to go to.
        stage::log("editor: UI widget of class \"%s\" cannot be made; left out with its children", className);
        return nullptr;
    }
    const rapidjson::Value& options = dict->getSubDictionary_json(json, "options");
    bool custom = false;
    WidgetReaderProtocol* reader = readerFor(className, widget, custom);
    if (reader != nullptr) {
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
        if (custom) {
            rapidjson::Document customDocument;
            // The custom properties are JSON text held inside a string option, so they need a
            // parse of their own. The iterative flag keeps deeply nested text from using up the
            // call stack.
            customDocument.Parse<rapidjson::kParseIterativeFlag>(dict->getStringValue_json(options, "customProperty", ""));
            // Absent or malformed text is a parse error, the empty string included; the callback
            // then gets an empty object.
            if (customDocument.HasParseError()) customDocument.SetObject();
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, customDocument);
        }
    }
    const int count = dict->getArrayCount_json(json, "children");
    for (int i = 0; i < count; ++i) {
        // The child comes back with its own subtree attached, and children are placed in stored
        // order, which sets the order of pages and list items.
        Widget* child = widgetFromJsonDictionary(dict->getSubDictionary_json(json, "children", i));
        if (child != nullptr) placeChild(widget, child);
    }
    return widget;
}

// Attaches a child in the way its parent's kind requires. The page view and list view tests come
// before the Layout test, so a parent that is also a Layout still gets its pages or items through
// its own call.
void WidgetPropertiesReader0300::placeChild(Widget* parent, Widget* child) {
    using namespace stage::ui;
    if (auto* pages = dynamic_cast<PageView*>(parent)) {
        auto* page = dynamic_cast<Layout*>(child);
        if (page == nullptr) {
            stage::log("editor: a page of a UI page view is not a layout; left out");
            return;
        }
        pages->addPage(page);
    } else if (auto* list = dynamic_cast<ListView*>(parent)) {
        list->pushBackCustomItem(child);
    } else if (dynamic_cast<Layout*>(parent) != nullptr) {
        parent->addChild(child);
    } else {
        // For a parent that is not a layout, the child's stored position is taken relative to the
        // parent's anchor point, so the anchor offset is added. With an anchor offset of (50, 20),
        // a child stored at (-10, 5) ends up at (40, 25).
        const stage::Vec2& anchor = parent->getAnchorPointInPoints();
        if (child->getPositionType() == Widget::PositionType::PERCENT) {
            // A percent position is shifted by the anchor as a fraction: 0.1 with an anchor of 0.5
            // becomes 0.6.
            child->setPositionPercent(child->getPositionPercent() + parent->getAnchorPoint());
        }
        child->setPosition(stage::Vec2(child->getPositionX() + anchor.x, child->getPositionY() + anchor.y));
        parent->addChild(child);
    }
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        Widget* widget,
                                                                        const rapidjson::Value& options) {
    reader->setPropsFromJsonDictionary(widget, options);
}

// Runs the callback registered for the class, on the object registered with it. Both maps must
// hold the class name; otherwise the custom properties are ignored.
void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions) {
    GUIReader* gui = GUIReader::getInstance();
    const auto objects = gui->getParseObjectMap();
    const auto callbacks = gui->getParseCallBackMap();
    const auto object = objects.find(classType);
    const auto callback = callbacks.find(classType);
    if (object == objects.end() || callback == callbacks.end()) return;
    (object->second->*(callback->second))(classType, widget, customOptions);
}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* root,
                                                           const std::string& fileName) {
    float designWidth = 0;
    float designHeight = 0;
    Widget* widget = nullptr;
    bool sawTree = false;
    stExpCsbNode* children = root->GetChildArray(loader);
    // Entries are handled in stored order, so textures and design sizes take effect for the widget
    // tree only if they stand before it.
    for (int i = 0; children != nullptr && i < root->GetChildNum(); ++i) {
        stExpCsbNode* child = &children[i];
        const std::string key = child->GetName(loader);
        if (key == "textures") {
            stExpCsbNode* sheets = child->GetChildArray(loader);
            for (int j = 0; sheets != nullptr && j < child->GetChildNum(); ++j)
                stage::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheets[j].GetValue(loader));
        } else if (key == "designWidth") {
            designWidth = float(stage::utils::atof(child->GetValue(loader)));
        } else if (key == "designHeight") {
            designHeight = float(stage::utils::atof(child->GetValue(loader)));
        } else if (key == "widgetTree" && !sawTree) {
            // Only the first tree gives the root: a second one would leave the first
            // root unowned.
            sawTree = true;
            // The design size is stored before the tree is read. Both sides must be positive: a
            // width of 960 with a height of 0 gives the window size for both.
            GUIReader::getInstance()->storeFileDesignSize(
                fileName.c_str(), designWidth <= 0 || designHeight <= 0 ? stage::Director::getInstance()->getWinSize()
                                                                        : stage::Size(designWidth, designHeight));
            // A tree entry of another kind leaves the root null, which is reported after the loop.
            if (child->GetType(loader) == kGuiCsbObject) widget = widgetFromBinary(loader, child);
            if (widget != nullptr && widget->getContentSize().equals(stage::Size::ZERO)) {
                if (auto* layout = dynamic_cast<stage::ui::Layout*>(widget))
                    layout->setContentSize(stage::Size(designWidth, designHeight));
            }
        }
    }
    if (widget == nullptr) {
        stage::log("editor: packed UI file \"%s\" has no root widget", fileName.c_str());
        return nullptr;
    }
    // Animations need the finished root widget, so they get a second pass, which works even if
    // they are stored ahead of the tree. The first such entry is used.
    for (int i = 0; children != nullptr && i < root->GetChildNum(); ++i) {
        if (std::string(children[i].GetName(loader)) != "animation") continue;
        ActionManagerEx::getInstance()->initWithBinary(fileName.c_str(), widget, loader, &children[i]);
        break;
    }
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(CsbLoader* loader, stExpCsbNode* node) {
    GuiDepthStep step(_depth);
    if (step.tooDeep()) {
        stage::log("editor: packed UI widget tree is nested more than %d deep; the deeper widgets are left out",
                   kGuiMaxWidgetDepth);
        return nullptr;
    }
    std::string className;
    stExpCsbNode* childrenNode = nullptr;
    stExpCsbNode* options = nullptr;
    stExpCsbNode* children = node->GetChildArray(loader);
    // The three entries are collected before any is used, so their order in the node does not
    // matter. If a key is repeated, the last one counts.
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        if (key == "classname") {
            className = children[i].GetValue(loader);
        } else if (key == "children") {
            childrenNode = &children[i];
        } else if (key == "options") {
            options = &children[i];
        }
    }
    Widget* widget = className.empty() ? nullptr : createGUI(className);
    if (widget == nullptr) {
        stage::log("editor: packed UI widget of class \"%s\" cannot be made; left out with its children",
                   className.c_str());
        return nullptr;
    }
    bool custom = false;
    WidgetReaderProtocol* reader = readerFor(className, widget, custom);
    if (reader != nullptr) {
        setPropsForAllWidgetFromBinary(reader, widget, loader, options);
        if (custom) {
            // The custom properties are JSON text in packed files too, so the same callback path
            // serves both forms.
            stExpCsbNode* property = options != nullptr ? guiCsbChildNamed(loader, options, "customProperty") : nullptr;
            rapidjson::Document customDocument;
            customDocument.Parse<rapidjson::kParseIterativeFlag>(property != nullptr ? property->GetValue(loader) : "");
            if (customDocument.HasParseError()) customDocument.SetObject();
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, customDocument);
        }
    }
    if (childrenNode != nullptr && childrenNode->GetType(loader) == kGuiCsbArray) {
        stExpCsbNode* items = childrenNode->GetChildArray(loader);
        for (int i = 0; items != nullptr && i < childrenNode->GetChildNum(); ++i) {
            // Array items that are not objects cannot describe a widget and are skipped.
            if (items[i].GetType(loader) != kGuiCsbObject) continue;
            Widget* child = widgetFromBinary(loader, &items[i]);
            if (child != nullptr) placeChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                CsbLoader* loader, stExpCsbNode* node) {
    reader->setPropsFromBinary(widget, loader, node);
}

// Does nothing, because widgetFromBinary parses the custom properties of packed widgets as JSON
// and passes them to the JSON version.
void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromBinary(const std::string&, Widget*, CsbLoader*,
                                                                      stExpCsbNode*) {}

}  // namespace editor
