/*
 * Checks where a Layout puts its children in its vertical, horizontal and relative modes. The
 * tests build a layout, add children, set gravity or alignment and margins on the parameter object
 * a child holds, run doLayout() directly and compare getPosition() with a point worked out by
 * hand; the last one asks only for finite values. The layout's type must be set before children
 * are added, because the helpers expect addChild() to have given the child a parameter of the
 * matching kind. Positions are those of the anchor point, with y growing upwards from the layout's
 * lower edge.
 */
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/Widget.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::Layout;
using ui::Margin;
using ui::Widget;
using Gravity = ui::LinearLayoutParameter::LinearGravity;
using Align = ui::RelativeLayoutParameter::RelativeAlign;

class LayoutManagerTest : public WindowedDirectorTest {
protected:
    Layout* layout(Layout::Type type, const Size& size) {
        Layout* l = Layout::create();
        l->setContentSize(size);
        l->setLayoutType(type);
        return l;
    }

    static Widget* child(Layout* parent, const Size& size, const Vec2& anchor = Vec2(0.5f, 0.5f)) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        w->setAnchorPoint(anchor);
        parent->addChild(w);
        return w;
    }
    static ui::LinearLayoutParameter* linear(Widget* w) {
        return dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
    }
    // Gives null when the child holds another kind of parameter, and the tests use the result
    // unchecked, so call it only for children that still have their relative one.
    static ui::RelativeLayoutParameter* relative(Widget* w) {
        return dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
    }
};

::testing::AssertionResult At(const Vec2& actual, float x, float y) {
    // A NaN coordinate fails as well, since a comparison with NaN is false.
    if (std::fabs(actual.x - x) < 1e-3f && std::fabs(actual.y - y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at (" << actual.x << ", " << actual.y << "), expected (" << x << ", "
                                         << y << ")";
}

// One child of a linear layout: size, anchor, gravity, margin, expected position.
struct LinearCase {
    Size size;
    Vec2 anchor;
    Gravity gravity;
    Margin margin;
    Vec2 expected;
};

// The layout must already be vertical or horizontal: the cast below relies on the parameter
// supplied by addChild(). Positions are read only after the single pass over all the children, as
// each one's place depends on those before it.
void runLinear(Layout* l, const std::vector<LinearCase>& children) {
    std::vector<Widget*> widgets;
    for (const LinearCase& c : children) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(c.size);
        w->setAnchorPoint(c.anchor);
        l->addChild(w);
        auto* p = dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
        p->setGravity(c.gravity);
        p->setMargin(c.margin);
        widgets.push_back(w);
    }
    l->doLayout();
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_TRUE(At(widgets[i]->getPosition(), children[i].expected.x, children[i].expected.y)) << "child " << i;
}

TEST_F(LayoutManagerTest, VerticalStacksFromTheTopWithGravityAndMargins) {
    const Vec2 mid(0.5f, 0.5f);
    // The first table traced: the top child spans y 100 to 70, so its centre is at 100 - 15 = 85;
    // the next starts at 70 and has its centre at 70 - 10 = 60. In the last table the anchors are
    // corners, so the same edge at y = 70 is the lower edge of the first child and the upper edge
    // of the second.
    const std::vector<std::vector<LinearCase>> tables = {
        // Heights 30 and 20 in a layout 100 high; gravity 6 centres a 40 wide child in 200.
        {{{40, 30}, mid, Gravity::NONE, {}, {20, 85}}, {{40, 20}, mid, Gravity::NONE, {}, {20, 60}}},
        {{{40, 30}, mid, Gravity::CENTER_HORIZONTAL, {}, {100, 85}},
         {{40, 20}, mid, Gravity::RIGHT, {}, {180, 60}}},
        // A top margin of 10 on the first moves both down; a bottom margin of 5 only the second.
        {{{40, 30}, mid, Gravity::NONE, {0, 10, 0, 0}, {20, 75}}, {{40, 20}, mid, Gravity::NONE, {}, {20, 50}}},
        {{{40, 30}, mid, Gravity::NONE, {0, 0, 0, 5}, {20, 85}}, {{40, 20}, mid, Gravity::NONE, {}, {20, 55}}},
        // Left margin adds, right margin is not used, other gravities place at the left.
        {{{40, 30}, Vec2(0, 0), Gravity::BOTTOM, {7, 0, 9, 0}, {7, 70}},
         {{40, 20}, Vec2(1, 1), Gravity::LEFT, {}, {40, 70}}},
    };
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        runLinear(layout(Layout::Type::VERTICAL, Size(200, 100)), tables[t]);
    }
}

TEST_F(LayoutManagerTest, HorizontalLinesUpFromTheLeftWithGravityAndMargins) {
    const Vec2 mid(0.5f, 0.5f);
    // In the last table the first child's centre is at x = 3 + 20 = 23 and y = 100 - 4 - 15 = 81.
    // The second starts at 3 + 40 + 6 = 49, which puts its centre at 59; RIGHT has no effect
    // across this direction, so it stays at the top, 100 - 5 = 95.
    const std::vector<std::vector<LinearCase>> tables = {
        {{{40, 30}, mid, Gravity::NONE, {}, {20, 85}}, {{20, 10}, mid, Gravity::NONE, {}, {50, 95}}},
        {{{40, 30}, mid, Gravity::BOTTOM, {}, {20, 15}}, {{20, 10}, mid, Gravity::CENTER_VERTICAL, {}, {50, 50}}},
        // Right margin pushes the next; bottom margin is not used.
        {{{40, 30}, mid, Gravity::NONE, {3, 4, 6, 8}, {23, 81}}, {{20, 10}, mid, Gravity::RIGHT, {}, {59, 95}}},
    };
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        runLinear(layout(Layout::Type::HORIZONTAL, Size(200, 100)), tables[t]);
    }
}

TEST_F(LayoutManagerTest, RelativeAlignmentsAgainstTheParent) {
    // A 20 x 10 child anchored (0.5, 0.5) in 200 x 100 with margin (1, 2, 3, 4).
    struct Case {
        Align align;
        Vec2 expected;
    };
    // Margins count only on an axis that is aligned to an edge: left gives 1 + 10 = 11, right 200
    // - 3 - 10 = 187, top 100 - 2 - 5 = 93 and bottom 4 + 5 = 9. A centred axis ignores them and
    // gives 100 or 50.
    const std::vector<Case> cases = {
        {Align::NONE, {11, 93}},
        {Align::PARENT_TOP_LEFT, {11, 93}},
        {Align::PARENT_TOP_CENTER_HORIZONTAL, {100, 93}},
        {Align::PARENT_TOP_RIGHT, {187, 93}},
        {Align::PARENT_LEFT_CENTER_VERTICAL, {11, 50}},
        {Align::CENTER_IN_PARENT, {100, 50}},
        {Align::PARENT_RIGHT_CENTER_VERTICAL, {187, 50}},
        {Align::PARENT_LEFT_BOTTOM, {11, 9}},
        {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, {100, 9}},
        {Align::PARENT_RIGHT_BOTTOM, {187, 9}},
        {static_cast<Align>(40), {0, 0}},  // past the last rule: (0, 0), no margin
    };
    for (const Case& c : cases) {
        Layout* l = layout(Layout::Type::RELATIVE, Size(200, 100));
        Widget* w = child(l, Size(20, 10));
        relative(w)->setAlign(c.align);
        relative(w)->setMargin(Margin(1, 2, 3, 4));
        l->doLayout();
        EXPECT_TRUE(At(w->getPosition(), c.expected.x, c.expected.y)) << static_cast<int>(c.align);
    }
}

TEST_F(LayoutManagerTest, RelativeAlignmentsAgainstASibling) {
    // The sibling: 40 x 20 at centre (100, 50): left 80, right 120, bottom 40, top 60. The
    // child: 10 x 6 anchored (0.5, 0.5), margin (1, 2, 3, 4).
    struct Case {
        Align align;
        Vec2 expected;
    };
    // The margin that faces the sibling separates the two: above it, y = 60 + 4 + 3 = 67; to its
    // left, x = 80 - 3 - 5 = 72. Aligned edges are moved inwards by their own margin, as in 120 -
    // 3 - 5 = 112 for a right alignment, and centred axes use none.
    const std::vector<Case> cases = {
        {Align::LOCATION_ABOVE_LEFTALIGN, {86, 67}},
        {Align::LOCATION_ABOVE_CENTER, {100, 67}},
        {Align::LOCATION_ABOVE_RIGHTALIGN, {112, 67}},
        {Align::LOCATION_LEFT_OF_TOPALIGN, {72, 55}},
        {Align::LOCATION_LEFT_OF_CENTER, {72, 50}},
        {Align::LOCATION_LEFT_OF_BOTTOMALIGN, {72, 47}},
        {Align::LOCATION_RIGHT_OF_TOPALIGN, {126, 55}},
        {Align::LOCATION_RIGHT_OF_CENTER, {126, 50}},
        {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, {126, 47}},
        {Align::LOCATION_BELOW_LEFTALIGN, {86, 35}},
        {Align::LOCATION_BELOW_CENTER, {100, 35}},
        {Align::LOCATION_BELOW_RIGHTALIGN, {112, 35}},
    };
    for (const Case& c : cases) {
        Layout* l = layout(Layout::Type::RELATIVE, Size(200, 100));
        // The dependent child comes first: it is placed in the second pass.
        Widget* w = child(l, Size(10, 6));
        Widget* sibling = child(l, Size(40, 20));
        relative(sibling)->setAlign(Align::CENTER_IN_PARENT);
        // References are matched against this name, held in the sibling's parameter, so it must
        // equal the string given to setRelativeToWidgetName().
        relative(sibling)->setRelativeName("anchor");
        relative(w)->setAlign(c.align);
        relative(w)->setRelativeToWidgetName("anchor");
        relative(w)->setMargin(Margin(1, 2, 3, 4));
        l->doLayout();
        EXPECT_TRUE(At(sibling->getPosition(), 100, 50));
        EXPECT_TRUE(At(w->getPosition(), c.expected.x, c.expected.y)) << static_cast<int>(c.align);
        EXPECT_TRUE(relative(w)->isPut());
    }
}

TEST_F(LayoutManagerTest, RelativeMissingNamesCyclesAndOtherKindsOfParameter) {
    Layout* l = layout(Layout::Type::RELATIVE, Size(200, 100));
    Widget* lost = child(l, Size(10, 10));
    relative(lost)->setAlign(Align::LOCATION_RIGHT_OF_CENTER);
    relative(lost)->setRelativeToWidgetName("nobody");
    // With the centred anchor, half the width would make x = 8; the expected (3, 0) shows that
    // size and anchor add nothing when the name is not found.
    relative(lost)->setMargin(Margin(3, 0, 0, 0));
    Widget* a = child(l, Size(10, 10));
    Widget* b = child(l, Size(10, 10));
    // Start positions differ from the default (0, 0), so that a child left alone can be told from
    // one placed at the origin.
    a->setPosition(Vec2(1, 2));
    b->setPosition(Vec2(3, 4));
    relative(a)->setRelativeName("a");
    relative(a)->setRelativeToWidgetName("b");
    relative(a)->setAlign(Align::LOCATION_BELOW_CENTER);
    relative(b)->setRelativeName("b");
    relative(b)->setRelativeToWidgetName("a");
    relative(b)->setAlign(Align::LOCATION_ABOVE_CENTER);
    Widget* linearChild = child(l, Size(10, 10));
    linearChild->setLayoutParameter(ui::LinearLayoutParameter::create());
    linearChild->setPosition(Vec2(7, 8));
    Widget* self = child(l, Size(10, 10));
    self->setPosition(Vec2(9, 9));
    relative(self)->setRelativeName("me");
    relative(self)->setRelativeToWidgetName("me");
    relative(self)->setAlign(Align::LOCATION_BELOW_CENTER);

    // This call must also return: a and b wait for each other and self waits for itself, so the
    // passes have to end with children still unplaced.
    l->doLayout();
    // A missing name places at the margins from (0, 0).
    EXPECT_TRUE(At(lost->getPosition(), 3, 0));
    // Mutual and self references keep their positions; so does the linear child.
    EXPECT_TRUE(At(a->getPosition(), 1, 2));
    EXPECT_TRUE(At(b->getPosition(), 3, 4));
    EXPECT_TRUE(At(self->getPosition(), 9, 9));
    EXPECT_TRUE(At(linearChild->getPosition(), 7, 8));
    EXPECT_FALSE(relative(a)->isPut());
}

// With c first and a last, a pass that walks the children in order can settle only one of them, so
// two passes would not be enough here.
TEST_F(LayoutManagerTest, ChainOfReferencesResolvesInAnyChildOrder) {
    Layout* l = layout(Layout::Type::RELATIVE, Size(200, 100));
    // c below b below a, added in reverse order.
    Widget* c = child(l, Size(10, 10), Vec2(0, 0));
    Widget* b = child(l, Size(10, 10), Vec2(0, 0));
    Widget* a = child(l, Size(10, 10), Vec2(0, 0));
    relative(a)->setRelativeName("a");
    relative(a)->setAlign(Align::PARENT_TOP_LEFT);
    relative(b)->setRelativeName("b");
    relative(b)->setRelativeToWidgetName("a");
    relative(b)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    relative(c)->setRelativeToWidgetName("b");
    relative(c)->setAlign(Align::LOCATION_BELOW_LEFTALIGN);
    l->doLayout();
    // Anchors are (0, 0), so these are lower edges: 100 - 10 = 90, then 10 less for each link.
    EXPECT_TRUE(At(a->getPosition(), 0, 90));
    EXPECT_TRUE(At(b->getPosition(), 0, 80));
    EXPECT_TRUE(At(c->getPosition(), 0, 70));
}

TEST_F(LayoutManagerTest, NonFiniteSizesNeverGiveANaNPosition) {
    // Each size fits in a float, whose largest value is about 3.4e38, but the two heights
    // together, 6e38, do not.
    Layout* l = layout(Layout::Type::VERTICAL, Size(1e38f, 3e38f));
    Widget* a = child(l, Size(3e38f, 3e38f));
    Widget* b = child(l, Size(3e38f, 3e38f));
    a->setPosition(Vec2(1, 1));
    b->setPosition(Vec2(2, 2));
    l->doLayout();
    for (Widget* w : {a, b}) {
        // Infinity fails this check too, not just NaN. A child left at its start position would
        // pass.
        EXPECT_TRUE(std::isfinite(w->getPosition().x));
        EXPECT_TRUE(std::isfinite(w->getPosition().y));
    }
}

}  // namespace
}  // namespace stage::test
