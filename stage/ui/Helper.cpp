/*
 * Finds a widget in a tree by tag, name or action tag. The three public functions differ only in
 * the test they pass to one recursive template, which returns as soon as a match turns up.
 */
#include "stage/ui/Helper.h"

#include "stage/ui/Widget.h"

namespace stage::ui {

namespace {

template <class Test>
Widget* seek(Widget* root, const Test& test) {
    if (!root) return nullptr;
    if (test(root)) return root;
    for (Node* child : root->getChildren()) {
        // A child that is not a widget casts to null, and the null check at the top of the call
        // ends that branch.
        if (Widget* found = seek(dynamic_cast<Widget*>(child), test)) return found;
    }
    return nullptr;
}

}  // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int actionTag) {
    return seek(root, [actionTag](Widget* w) { return w->getActionTag() == actionTag; });
}

}  // namespace stage::ui
