// The two linear managers share their walk over the children.
#include "stage/ui/LayoutProtocol.h"
#include "stage/ui/LinearHorizontalLayoutManager.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/LinearVerticalLayoutManager.h"
#include "stage/ui/Widget.h"

#include <new>

namespace stage::ui {

namespace {

template <class Manager>
Manager* createManager() {
    auto* manager = new (std::nothrow) Manager();
    if (manager) manager->autorelease();
    return manager;
}

// Calls place(widget, parameter) for each widget child whose current parameter is linear.
template <class Place>
void forEachLinearChild(LayoutProtocol* layout, Place place) {
    for (Node* child : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) continue;
        // The cast turns down both a missing parameter and one of another kind; such a child is
        // not moved and takes up no room in the run.
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter());
        if (parameter) place(widget, parameter);
    }
}

}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createManager<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    // The y axis points up, so the stack starts at the full height and this boundary falls with
    // each placed child.
    float topBoundary = layoutSize.height;
    forEachLinearChild(layout, [&](Widget* child, LinearLayoutParameter* parameter) {
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        float x = ap.x * cs.width;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::RIGHT: x = layoutSize.width - (1.0f - ap.x) * cs.width; break;
            case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
                // Centres the child's box whatever its anchor: in a width of 200, a child 50 wide
                // gets x = 75 with anchor 0 and x = 100 with anchor 0.5, and spans 75 to 125 both
                // times.
                x = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x);
                break;
            default: break;
        }
        // Puts the child's top edge on the boundary: with a boundary of 300, a height of 40 and
        // anchor 0.5, y is 280, and a top margin of 10 lowers it to 270.
        float y = topBoundary - (1.0f - ap.y) * cs.height;
        const Margin& m = parameter->getMargin();
        x += m.left;
        y -= m.top;
        child->setPosition(Vec2(x, y));
        // Read only after setPosition, because the boundary comes from the child's new place, top
        // margin included.
        topBoundary = child->getBottomBoundary() - m.bottom;
    });
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createManager<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    float leftBoundary = 0;
    forEachLinearChild(layout, [&](Widget* child, LinearLayoutParameter* parameter) {
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getContentSize();
        // The mirror of the vertical walk: the child's left edge meets a boundary that grows to
        // the right, and gravity decides only y, with the top as the default.
        float x = leftBoundary + ap.x * cs.width;
        float y = layoutSize.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::BOTTOM: y = ap.y * cs.height; break;
            case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
                y = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y);
                break;
            default: break;
        }
        const Margin& m = parameter->getMargin();
        x += m.left;
        y -= m.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + m.right;
    });
}

}  // namespace stage::ui
