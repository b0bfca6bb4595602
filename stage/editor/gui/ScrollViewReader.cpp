/*
 * Fills scroll views and list views from a UI layout file, in steps that build on each other: the
 * panel reader first, then the scroll properties, then those of a list. Each step checks the
 * widget's class and stops when it does not fit, so a plain scroll view passed to the list reader
 * still gets its scroll properties. A later step may set a value again, as the list step does with
 * the direction, so the order of the calls decides the result. In the packed form each step walks
 * the node's children for its own keys.
 */
#include "stage/editor/gui/ScrollViewReader.h"

#include <cmath>

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/ui/ListView.h"
#include "stage/ui/ScrollView.h"

namespace editor {

using stage::ui::ListView;
using stage::ui::ScrollView;

stage::ObjectFactory::TInfo ScrollViewReader::__Type("ScrollViewReader", &ScrollViewReader::createInstance);
stage::ObjectFactory::TInfo ListViewReader::__Type("ListViewReader", &ListViewReader::createInstance);

namespace {

// Stored directions and gravities; a value outside the enumeration reads as its first one.
ScrollView::Direction scrollDirectionOf(double v) {
    // Cut toward zero first: 1.9 reads as 1, and -0.5 becomes -0, which passes the test below and
    // gives 0.
    const double whole = std::trunc(v);
    // The range is tested while the value is still a double, because converting one too large for
    // int is undefined. 4 and NaN both fail the test and give 0.
    return ScrollView::Direction(whole >= 0 && whole <= 3 ? int(whole) : 0);
}

// 5 is kept, while 6 and -1 become 0.
ListView::Gravity listGravityOf(int v) { return ListView::Gravity(v >= 0 && v <= 5 ? v : 0); }

}  // namespace

ScrollViewReader* ScrollViewReader::getInstance() {
    static ScrollViewReader* instance = new ScrollViewReader();
    return instance;
}

stage::Ref* ScrollViewReader::createInstance() { return getInstance(); }

// Has its own static, separate from the one in ScrollViewReader, so that callers reach the list
// overrides.
ListViewReader* ListViewReader::getInstance() {
    static ListViewReader* instance = new ListViewReader();
    return instance;
}

stage::Ref* ListViewReader::createInstance() { return getInstance(); }

void ScrollViewReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scroll = dynamic_cast<ScrollView*>(widget);
    if (scroll == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    scroll->setInnerContainerSize(stage::Size(dict->getFloatValue_json(options, "innerWidth", 200),
                                              dict->getFloatValue_json(options, "innerHeight", 200)));
    // A scroll view without the key gets direction 1. List views pass through here too and then
    // apply a default of their own.
    scroll->setDirection(scrollDirectionOf(dict->getFloatValue_json(options, "direction", 1)));
    scroll->setBounceEnabled(dict->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    LayoutReader::setPropsFromBinary(widget, loader, node);
    auto* scroll = dynamic_cast<ScrollView*>(widget);
    if (scroll == nullptr) return;
    stage::Size inner;
    // A null node gives null children, and the loop test stops on that before it touches node.
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    // The panel's keys were handled by the call above, so this second walk picks out the four
    // scroll keys and passes over the rest. If a key occurs twice, the last one counts.
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (key == "innerWidth") {
            inner.width = parseFloatValue(value);
        } else if (key == "innerHeight") {
            inner.height = parseFloatValue(value);
        } else if (key == "direction") {
            scroll->setDirection(scrollDirectionOf(parseIntValue(value)));
        } else if (key == "bounceEnable") {
            scroll->setBounceEnabled(parseBoolValue(value));
        }
    }
    // The two sides come as separate keys in either order, so they are set together here. This
    // also runs when neither key was present, with the default size.
    scroll->setInnerContainerSize(inner);
}

void ListViewReader::setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) {
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (list == nullptr) return;
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // Reads the same key again with the default for lists: the scroll step took a missing
    // direction as 1, and here it becomes 2. This must stay after the scroll step, or 1 would win.
    list->setDirection(scrollDirectionOf(dict->getFloatValue_json(options, "direction", 2)));
    list->setGravity(listGravityOf(dict->getIntValue_json(options, "gravity", 3)));
    list->setItemsMargin(dict->getFloatValue_json(options, "itemMargin"));
}

void ListViewReader::setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) {
    ScrollViewReader::setPropsFromBinary(widget, loader, node);
    auto* list = dynamic_cast<ListView*>(widget);
    if (list == nullptr) return;
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    // The scroll step has already handled direction; here it is set once more through the ListView
    // type, along with the two keys that lists add. Unlike in the JSON form, an absent gravity or
    // itemMargin leaves the list's own setting alone.
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (key == "direction") {
            list->setDirection(scrollDirectionOf(parseIntValue(value)));
        } else if (key == "gravity") {
            list->setGravity(listGravityOf(parseIntValue(value)));
        } else if (key == "itemMargin") {
            list->setItemsMargin(parseFloatValue(value));
        }
    }
}

}  // namespace editor
