// Layout's part of the focus navigation: the walk through the children in child order,
// the passing of the focus into nested layouts and the nearest/farthest choosers.

#include "stage/foundation/Log.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LayoutParameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

namespace stage::ui {

namespace {

using Direction = Widget::FocusDirection;

// Nested searches deeper than this give up: layouts that keep handing the focus back and
// forth (an empty layout chosen again by its parent) would otherwise recurse without end.
constexpr int kMaxSearchDepth = 128;
// One count shared by all layouts, because a single search runs through the findNextFocusedWidget
// of several of them.
int s_searchDepth = 0;

// Raises the depth for as long as one search runs. The destructor lowers it on every return path
// of findNextFocusedWidget; a copy would lower it twice for one rise, hence no copying.
class SearchDepth {
public:
    SearchDepth() { ++s_searchDepth; }
    ~SearchDepth() { --s_searchDepth; }
    SearchDepth(const SearchDepth&) = delete;
    SearchDepth& operator=(const SearchDepth&) = delete;
};

// Gives null for a null node as well as for a node that is no layout, so the result of getParent()
// can go straight in.
Layout* asLayout(Node* node) { return dynamic_cast<Layout*>(node); }

// The node's own children, even where a subclass shows another list (a scroll view shows
// its inner container's).
const Vector<Node*>& ownChildren(const Node* node) { return node->Node::getChildren(); }

bool horizontalDirection(Direction direction) { return direction == Direction::LEFT || direction == Direction::RIGHT; }

}  // namespace

// Answers two kinds of call. A layout that is focused or flagged by _isFocusPassing is being
// entered and looks for a child to take the focus. Otherwise a child asks where to go from
// `current`, and the layout type decides whether the walk happens here or the question goes
// further up.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    SearchDepth depth;
    // The guard above has already counted this call, so the 129th nested one is the first to stop.
    if (s_searchDepth > kMaxSearchDepth) {
        log("Layout: the focus search went %d layouts deep and stopped; the focus stays", kMaxSearchDepth);
        return _focusedWidget;
    }
    if (_isFocusPassing || isFocused()) {
        Layout* parent = asLayout(getParent());
        // Cleared before descending: the search can come back to this layout, and a flag still set
        // would make it count as entered again.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* w = passFocusToChild(direction, current);
            if (!w) return nullptr;
            // A layout as the answer means that no plain widget took the focus below, so the
            // parent layout is entered and chooses again. Without a parent layout that answer is
            // final.
            if (asLayout(w) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return w;
        }
        if (!parent) return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    if (!current) return nullptr;
    // A plain widget that does not hold the focus is handed back unchanged; only the focused
    // widget or a layout can be the start of a move.
    if (!current->isFocused() && !asLayout(current)) return current;
    switch (getLayoutType()) {
        case Type::VERTICAL:
            if (direction == Direction::DOWN) return getNextFocusedWidget(direction, current);
            if (direction == Direction::UP) return getPreviousFocusedWidget(direction, current);
            break;
        case Type::HORIZONTAL:
            if (direction == Direction::RIGHT) return getNextFocusedWidget(direction, current);
            if (direction == Direction::LEFT) return getPreviousFocusedWidget(direction, current);
            break;
        // Absolute and relative layouts do not walk their children, so the focus stays with
        // `current`.
        default: return current;
    }
    // Across the layout's direction: the question moves up with this layout as current.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction))
        return current;
    return Widget::findNextFocusedWidget(direction, this);
}

// The flag has to be set before the nested call. Without it an unfocused layout would treat the
// call as a question from a child, with itself as `current`.
Widget* Layout::enterFocusedWidget(FocusDirection direction, Widget* current, Widget* w) {
    if (Layout* layout = asLayout(w)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    // The focus event goes out while the search is still running, so a search that reaches a plain
    // widget is not a mere query.
    dispatchFocusEvent(current, w);
    return w;
}

// At the outer edge the search goes on only if a layout above this one loops along the direction;
// otherwise the focus stays. Short of the edge it goes on from this layout. The loop test starts
// above this layout because walkFocus gets here only when this one does not loop.
Widget* Layout::leaveAtEdge(FocusDirection direction, Widget* current) {
    if (isLastWidgetInContainer(current, direction)) {
        if (isWidgetAncestorSupportLoopFocus(this, direction)) return Widget::findNextFocusedWidget(direction, this);
        // `current` may be a disabled widget that walkFocus stepped onto, so a plain widget is
        // answered with the one that really holds the focus.
        return asLayout(current) ? current : _focusedWidget;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    return walkFocus(direction, current, true);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    return walkFocus(direction, current, false);
}

// Steps over focus-disabled widgets. getChildWidgetByIndex may hand back a widget already
// stepped over (it looks forward from a position first), so a repeat counts as reaching
// the end of the children; after one wrap-around a repeat ends the walk.
Widget* Layout::walkFocus(FocusDirection direction, Widget* current, bool forward) {
    // Holds the disabled widgets already stepped over. Each round adds a new one, reaches the end
    // or returns, which bounds the loop.
    std::unordered_set<Widget*> visited;
    bool wrapped = false;
    bool atEnd = false;
    for (;;) {
        const Vector<Node*>& children = ownChildren(this);
        const ssize_t count = children.size();
        const ssize_t position = children.getIndex(current);  // -1 when current is not a child
        ssize_t neighbour = -1;
        if (!atEnd) {
            // A `current` that is no child has position -1: a forward walk then starts at index 0,
            // while a backward walk counts as being at the end already.
            if (forward && position + 1 < count) neighbour = position + 1;
            if (!forward && position >= 1) neighbour = position - 1;
        }
        Widget* w = nullptr;
        if (neighbour >= 0) {
            w = getChildWidgetByIndex(neighbour);
        } else {
            if (!_loopFocus) return leaveAtEdge(direction, current);
            // Without a focus-enabled child a wrap-around could find nothing, so it is not tried.
            if (wrapped || !checkFocusEnabledChild()) return asLayout(current) ? current : _focusedWidget;
            wrapped = true;
            w = getChildWidgetByIndex(forward ? 0 : count - 1);
        }
        if (!w) return current;
        if (w->isFocusEnabled()) return enterFocusedWidget(direction, current, w);
        // With a disabled widget at 0 and a plain node at 1, a forward step from 0 asks for index
        // 1 and gets the widget at 0 back. The second time the insert fails, and the next round
        // takes the end-of-children path.
        atEnd = !visited.insert(w).second;
        if (!atEnd) current = w;
    }
}

// Climbs through the parent layouts. A parent running along the direction needs the widget at its
// first or last index; one running across it is passed over. For example, going right from index 2
// of 3 in a horizontal layout inside a vertical root gives 2 == 3 - 1, then the root has no parent
// layout, so true. The index counts plain nodes too.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    Layout* parent = asLayout(widget->getParent());
    if (!parent) return true;
    const Vector<Node*>& siblings = ownChildren(parent);
    const ssize_t index = siblings.getIndex(widget);
    const ssize_t count = siblings.size();
    switch (parent->getLayoutType()) {
        case Type::HORIZONTAL:
            if (direction == Direction::LEFT) return index == 0 && isLastWidgetInContainer(parent, direction);
            if (direction == Direction::RIGHT) return index == count - 1 && isLastWidgetInContainer(parent, direction);
            return isLastWidgetInContainer(parent, direction);
        case Type::VERTICAL:
            if (direction == Direction::UP) return index == 0 && isLastWidgetInContainer(parent, direction);
            if (direction == Direction::DOWN) return index == count - 1 && isLastWidgetInContainer(parent, direction);
            return isLastWidgetInContainer(parent, direction);
        default: return false;
    }
}

// A looping layout of the other axis does not end the climb, so a horizontal loop further up still
// counts for LEFT and RIGHT. A looping absolute or relative layout ends it with false.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    for (Layout* parent = asLayout(widget->getParent()); parent; parent = asLayout(parent->getParent())) {
        if (!parent->isLoopFocus()) continue;
        switch (parent->getLayoutType()) {
            case Type::HORIZONTAL:
                if (horizontalDirection(direction)) return true;
                break;
            case Type::VERTICAL:
                if (!horizontalDirection(direction)) return true;
                break;
            default: return false;
        }
    }
    return false;
}

// Distances are measured from the widget that holds the focus now, not from `current`, which may
// be this layout itself. Returning `this` tells findNextFocusedWidget that nothing here could take
// the focus.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!checkFocusEnabledChild()) return this;
    Widget* previous = _focusedWidget;
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* w = getChildWidgetByIndex(index);
    if (!w) return this;
    return enterFocusedWidget(direction, current, w);
}

// Looks at direct children only: a nested layout counts by its own focus flag, whatever it
// contains.
bool Layout::checkFocusEnabledChild() const {
    for (Node* child : ownChildren(this)) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return true;
    }
    return false;
}

// Compares the base with the first plain widget in here. Moving towards it picks the nearest
// child, moving away from it the farthest, as after a wrap-around. Going right from x = 100 to a
// first widget at x = 300 gives nearest; from x = 500 it gives farthest, so a row is entered at
// its left end. Without a base or a plain widget the chooser stays as it was.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget) return;
    Widget* first = findFirstNonLayoutWidget();
    if (!first) return;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    const Vec2 q = getWorldCenterPoint(first);
    bool nearest = true;
    switch (direction) {
        case Direction::LEFT: nearest = p.x > q.x; break;
        case Direction::RIGHT: nearest = !(p.x > q.x); break;
        case Direction::UP: nearest = p.y < q.y; break;
        case Direction::DOWN: nearest = p.y > q.y; break;
    }
    if (nearest) {
        // The lambda is tied to this layout: copied to another one, it would still search the
        // children here.
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    }
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildWidgetIndex(direction, baseWidget, true);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    return findChildWidgetIndex(direction, baseWidget, false);
}

// Ties keep the earlier child; 0 when no child is a focus-enabled widget.
int Layout::findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest) {
    // There is no distance to measure from nothing or from this layout itself.
    if (!baseWidget || baseWidget == this) return findFirstFocusEnabledWidgetIndex();
    const int d = static_cast<int>(direction);
    if (d < 0 || d > 3) return 0;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    // A nested layout with nothing to focus returns this same start value, and the strict
    // comparison below then never picks it.
    float best = nearest ? FLT_MAX : -FLT_MAX;
    int found = 0;
    int index = 0;
    for (Node* child : ownChildren(this)) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            Layout* layout = asLayout(widget);
            const float distance = layout ? layout->calculateDistance(baseWidget, nearest)
                                          : (getWorldCenterPoint(widget) - p).length();
            if (nearest ? distance < best : distance > best) {
                best = distance;
                found = index;
            }
        }
        // Plain nodes are counted too, because getChildWidgetByIndex takes a position in the whole
        // child list.
        ++index;
    }
    return found;
}

int Layout::findFirstFocusEnabledWidgetIndex() const {
    int index = 0;
    for (Node* child : ownChildren(this)) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) return index;
        ++index;
    }
    return 0;
}

// A negative index starts at 0. The fallback takes the lowest position, not the closest: with
// widgets at 0 and 1 and a plain node at 2, index 2 gives the widget at 0.
Widget* Layout::getChildWidgetByIndex(ssize_t index) const {
    const Vector<Node*>& children = ownChildren(this);
    const ssize_t count = children.size();
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) return widget;
    }
    for (ssize_t i = 0; i < std::min(index, count); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) return widget;
    }
    return nullptr;
}

// Searches depth first in child order and ignores whether the widget can take the focus, as it
// serves only as a reference position.
Widget* Layout::findFirstNonLayoutWidget() const {
    for (Node* child : ownChildren(this)) {
        if (Layout* layout = asLayout(child)) {
            if (Widget* widget = layout->findFirstNonLayoutWidget()) return widget;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

float Layout::calculateNearestDistance(Widget* baseWidget) { return calculateDistance(baseWidget, true); }

float Layout::calculateFarthestDistance(Widget* baseWidget) { return calculateDistance(baseWidget, false); }

// Each distance is truncated to a whole number before it is compared.
float Layout::calculateDistance(Widget* baseWidget, bool nearest) {
    float result = nearest ? FLT_MAX : -FLT_MAX;
    const Vec2 p = getWorldCenterPoint(baseWidget);
    for (Node* child : ownChildren(this)) {
        float distance;
        if (Layout* layout = asLayout(child)) {
            // A nested layout is measured through its contents, even when its own focus flag is
            // off.
            distance = layout->calculateDistance(baseWidget, nearest);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget && widget->isFocusEnabled()) {
            distance = (getWorldCenterPoint(widget) - p).length();
        } else {
            continue;
        }
        // A widget inside a nested layout at 40.9 counts as 40 and so beats a direct child at
        // 40.5, which findChildWidgetIndex compares untruncated.
        distance = std::trunc(distance);
        if (nearest ? distance < result : distance > result) result = distance;
    }
    return result;
}

// A layout's centre comes from the summed size of its contents, not from its content size. The
// half size is a point in the widget's own space, as convertToWorldSpace needs.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    Layout* layout = asLayout(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// Sums both dimensions, then reduces the one across the layout's direction to an average. Two
// widgets 40 and 60 high in a horizontal layout sum to 100, and 100 - 100 / 2 * 1 leaves 50.
// Absolute and relative layouts keep both sums.
Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int counted = 0;
    for (Node* child : ownChildren(this)) {
        if (Layout* layout = asLayout(child)) {
            size = size + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++counted;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
            const Size content = widget->getContentSize();
            // Half of the two margins is added: a width of 100 with margins 10 and 20 counts as
            // 115.
            size = size + Size(content.width + (margin.left + margin.right) * 0.5f,
                               content.height + (margin.top + margin.bottom) * 0.5f);
        }
    }
    // Nested layouts add to the size but not to the count, so the count can be zero here and must
    // not divide.
    if (counted > 0) {
        const Type type = getLayoutType();
        if (type == Type::HORIZONTAL) {
            size.height -= size.height / counted * (counted - 1);
        } else if (type == Type::VERTICAL) {
            size.width -= size.width / counted * (counted - 1);
        }
    }
    return size;
}

}  // namespace stage::ui
