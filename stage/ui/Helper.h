#pragma once

#include <string>

namespace stage::ui {

class Widget;

// Searches through a widget tree: depth first, the root before its children, widget
// children only (nothing below a plain node, never the protected children). Each returns
// the first match or null; a null root gives null.
class Helper {
public:
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int actionTag);
};

}  // namespace stage::ui
