/*
 * Computes positions for the widget children that have a relative parameter, alignment first, then
 * margins. doLayout gathers the widgets, clears their placed flags and indexes them by relative
 * name, then loops over them in passes. For one widget at a time, the two calculation steps share
 * _widget and the _finalPosition fields, so they must run in that order. A widget that waits for
 * an unplaced sibling is skipped and tried again in the next pass.
 */
#include "stage/ui/RelativeLayoutManager.h"

#include "stage/ui/LayoutProtocol.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/Widget.h"

#include <new>

namespace stage::ui {

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;

// Null when the widget has no parameter or one of another type. doLayout skips such widgets before
// the calculation steps dereference the result.
RelativeLayoutParameter* relativeParameter(Widget* widget) {
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

}  // namespace

RelativeLayoutManager* RelativeLayoutManager::create() {
    auto* manager = new (std::nothrow) RelativeLayoutManager();
    if (manager) manager->autorelease();
    return manager;
}

Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    Vector<Widget*> widgets;
    for (Node* child : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) continue;
        // A flag left from the previous layout would make doLayout skip the widget.
        if (RelativeLayoutParameter* parameter = relativeParameter(widget)) parameter->setPut(false);
        _unlayoutChildCount++;
        widgets.pushBack(widget);
    }
    return widgets;
}

// Sets _relativeWidgetLP along with the result, clearing it first so that a widget without a match
// doesn't see the previous sibling's flag.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    _relativeWidgetLP = nullptr;
    const std::string& name = relativeParameter(widget)->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    auto found = _widgetsByRelativeName.find(name);
    if (found == _widgetsByRelativeName.end()) return nullptr;
    _relativeWidgetLP = relativeParameter(found->second);
    return found->second;
}

bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    _finalPositionX = 0;
    _finalPositionY = 0;
    Widget* relative = getRelativeWidget(_widget);
    RelativeLayoutParameter* parameter = relativeParameter(_widget);
    const Size S = layout->getLayoutContentSize();

    // A position is where the anchor point goes, so the formulas allow for the anchor's share of
    // the widget's own size. In a container 200 wide, a widget 50 wide with anchor 0.5 gets 25,
    // 100 or 175. Y grows upwards, so top starts from the height.
    const float left = ap.x * cs.width;
    const float centerX = S.width * 0.5f - cs.width * (0.5f - ap.x);
    const float right = S.width - (1.0f - ap.x) * cs.width;
    const float top = S.height - (1.0f - ap.y) * cs.height;
    const float centerY = S.height * 0.5f - cs.height * (0.5f - ap.y);
    const float bottom = ap.y * cs.height;

    const int align = static_cast<int>(parameter->getAlign());
    if (align <= 9) {
        // Maps the alignment number to a 3 by 3 grid: 5 gives column 1 and row 1, the centre, and
        // NONE shares the cell of PARENT_TOP_LEFT.
        static const int column[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        static const int row[] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
        const float xs[] = {left, centerX, right};
        const float ys[] = {top, centerY, bottom};
        if (align >= 0) {
            _finalPositionX = xs[column[align]];
            _finalPositionY = ys[row[align]];
        }
        return true;
    }
    // A name that matches no widget child counts as resolved: the position stays 0, 0 and only the
    // margins shift it.
    if (align > 21 || !relative) return true;
    // The sibling's edges are final only once it is placed.
    if (_relativeWidgetLP && !_relativeWidgetLP->isPut()) return false;

    const float L = relative->getLeftBoundary();
    const float Rt = relative->getRightBoundary();
    const float T = relative->getTopBoundary();
    const float B = relative->getBottomBoundary();
    const Size rs = relative->getContentSize();
    // Horizontal and vertical placements against the sibling.
    const float alignLeft = L + ap.x * cs.width;
    // Against a sibling from 100 to 160, a widget 20 wide with anchor 0.5 gets 110 for left, 130
    // for centre, 150 for right, 90 for left-of and 170 for right-of.
    const float alignCenterX = L + rs.width * 0.5f + ap.x * cs.width - cs.width * 0.5f;
    const float alignRight = Rt - (1.0f - ap.x) * cs.width;
    const float leftOf = L - (1.0f - ap.x) * cs.width;
    const float rightOf = Rt + ap.x * cs.width;
    const float above = T + ap.y * cs.height;
    const float below = B - (1.0f - ap.y) * cs.height;
    const float alignTop = T - (1.0f - ap.y) * cs.height;
    const float alignCenterY = B + rs.height * 0.5f + ap.y * cs.height - cs.height * 0.5f;
    const float alignBottom = B + ap.y * cs.height;

    switch (static_cast<Align>(align)) {
        case Align::LOCATION_ABOVE_LEFTALIGN: _finalPositionX = alignLeft; _finalPositionY = above; break;
        case Align::LOCATION_ABOVE_CENTER: _finalPositionX = alignCenterX; _finalPositionY = above; break;
        case Align::LOCATION_ABOVE_RIGHTALIGN: _finalPositionX = alignRight; _finalPositionY = above; break;
        case Align::LOCATION_LEFT_OF_TOPALIGN: _finalPositionX = leftOf; _finalPositionY = alignTop; break;
        case Align::LOCATION_LEFT_OF_CENTER: _finalPositionX = leftOf; _finalPositionY = alignCenterY; break;
        case Align::LOCATION_LEFT_OF_BOTTOMALIGN: _finalPositionX = leftOf; _finalPositionY = alignBottom; break;
        case Align::LOCATION_RIGHT_OF_TOPALIGN: _finalPositionX = rightOf; _finalPositionY = alignTop; break;
        case Align::LOCATION_RIGHT_OF_CENTER: _finalPositionX = rightOf; _finalPositionY = alignCenterY; break;
        case Align::LOCATION_RIGHT_OF_BOTTOMALIGN: _finalPositionX = rightOf; _finalPositionY = alignBottom; break;
        case Align::LOCATION_BELOW_LEFTALIGN: _finalPositionX = alignLeft; _finalPositionY = below; break;
        case Align::LOCATION_BELOW_CENTER: _finalPositionX = alignCenterX; _finalPositionY = below; break;
        case Align::LOCATION_BELOW_RIGHTALIGN: _finalPositionX = alignRight; _finalPositionY = below; break;
        default: break;
    }
    return true;
}

void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign() {
    RelativeLayoutParameter* parameter = relativeParameter(_widget);
    const Margin& m = parameter->getMargin();
    // Which margins move the widget, per alignment: +left, -right, -top, +bottom.
    enum { LEFT = 1, RIGHT = 2, TOP = 4, BOTTOM = 8 };
    // Indexed by the alignment's number, so the order must follow RelativeAlign. Entry 13, left of
    // the sibling with tops aligned, is RIGHT | TOP: a right margin of 8 and a top margin of 4
    // move the widget 8 left and 4 down.
    static const int kMargins[22] = {
        LEFT | TOP,     LEFT | TOP,      TOP,          RIGHT | TOP,   LEFT,        0,
        RIGHT,          LEFT | BOTTOM,   BOTTOM,       RIGHT | BOTTOM, LEFT | BOTTOM, BOTTOM,
        RIGHT | BOTTOM, RIGHT | TOP,     RIGHT,        RIGHT | BOTTOM, LEFT | TOP,  LEFT,
        LEFT | BOTTOM,  LEFT | TOP,      TOP,          RIGHT | TOP};
    const int align = static_cast<int>(parameter->getAlign());
    if (align < 0 || align > 21) return;
    const int applied = kMargins[align];
    if (applied & LEFT) _finalPositionX += m.left;
    if (applied & RIGHT) _finalPositionX -= m.right;
    if (applied & TOP) _finalPositionY -= m.top;
    if (applied & BOTTOM) _finalPositionY += m.bottom;
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _unlayoutChildCount = 0;
    _widgetChildren = getAllWidgets(layout);
    // The first widget child with a relative parameter of each relative name.
    for (Widget* child : _widgetChildren) {
        if (RelativeLayoutParameter* parameter = relativeParameter(child))
            _widgetsByRelativeName.emplace(parameter->getRelativeName(), child);
    }
    // At most one pass per widget child. A pass that places nothing leaves the state as
    // it found it, so the passes after it would place nothing either: stop there.
    while (_unlayoutChildCount > 0) {
        int placed = 0;
        // If A needs B, B needs C and the children come in that order, pass one places C, pass two
        // B and pass three A. In the order C, B, A the first pass places all three.
        for (Widget* child : _widgetChildren) {
            _widget = child;
            RelativeLayoutParameter* parameter = relativeParameter(child);
            if (!parameter || parameter->isPut()) continue;
            if (!caculateFinalPositionWithRelativeWidget(layout)) continue;
            caculateFinalPositionWithRelativeAlign();
            _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            // Marked after setPosition, so widgets later in this same pass can already use its
            // edges.
            parameter->setPut(true);
            placed++;
        }
        _unlayoutChildCount--;
        if (placed == 0) break;
    }
    _widgetChildren.clear();
    // emplace keeps existing entries, so a name left here would hide the widget that carries it in
    // the next layout.
    _widgetsByRelativeName.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace stage::ui
