#pragma once

#include <rapidjson/document.h>

namespace stage::ui {
class Widget;
}

namespace editor {

class CsbLoader;
struct stExpCsbNode;

// Sets the properties a UI file gives one widget, from its JSON options or its packed
// options node. A property reader creates no widgets and no children.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) = 0;
};

}  // namespace editor
