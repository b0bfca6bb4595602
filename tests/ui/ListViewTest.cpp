/*
 * Builds lists inside a scene that the director runs, then checks geometry, item bookkeeping and
 * selection events. A test usually creates the list through the fixture, pushes items and runs a
 * frame, because the layout pass is what gives items their places; touch coordinates mean
 * something only after it. Touches go in through the shared driver, and the listener put on by the
 * fixture appends each event to one vector, so a test that taps twice clears that vector in
 * between.
 */
#include "stage/scene/Scene.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/ListView.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "support/DirectorHarness.h"
#include "TouchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

using ui::LinearLayoutParameter;
using ui::ListView;
using ui::Margin;
using ui::ScrollView;
using ui::Widget;
using G = LinearLayoutParameter::LinearGravity;

class ListViewTest : public WindowedDirectorTest {
protected:
    // Entering the scene empties the autorelease pool, so lists and items have to be created after
    // this has run, not before.
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }

    // A 200 x 300 list at the origin.
    ListView* list() {
        ListView* l = ListView::create();
        l->setContentSize(Size(200, 300));
        // Events are kept as plain numbers so a whole gesture compares as one vector: 0 arrives
        // when the finger goes down, 1 when a tap is released.
        l->addEventListener([this](Ref*, ListView::EventType e) { selections.push_back(static_cast<int>(e)); });
        scene->addChild(l);
        return l;
    }

    // A touch-enabled item of `size`.
    static Widget* item(const Size& size) {
        Widget* w = Widget::create();
        // Has to be off for the explicit size to count; otherwise the widget would take its size
        // from its content.
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        w->setTouchEnabled(true);
        return w;
    }

    // Gives null when the parameter is absent or of another kind, which lets
    // RelativeParameterIsTreatedAsNone see that the list replaced it. Other tests dereference the
    // result directly, so they may pass only items already in a list.
    static LinearLayoutParameter* linear(Widget* w) {
        return dynamic_cast<LinearLayoutParameter*>(w->getLayoutParameter());
    }

    Scene* scene = nullptr;
    TouchDriver touch;
    std::vector<int> selections;
};

TEST_F(ListViewTest, VerticalRunGetsGapMarginsGravityAndTheSummedHeight) {
    ListView* l = list();
    l->setItemsMargin(10);
    l->setGravity(ListView::Gravity::RIGHT);
    l->setInnerContainerSize(Size(200, 300));
    for (int i = 0; i < 3; ++i) l->pushBackCustomItem(item(Size(100, 140)));
    DirectorHarness::frame();
    // 3 * 140 + 2 * 10 = 440, which is more than the view's 300, so the size set by hand above is
    // replaced by the summed one.
    EXPECT_FLOAT_EQ(l->getInnerContainerSize().height, 3 * 140 + 2 * 10);
    // The gap is carried as a top margin by every item but the first, so three items give two
    // gaps.
    EXPECT_TRUE(linear(l->getItem(0))->getMargin() == Margin::ZERO);
    EXPECT_TRUE(linear(l->getItem(1))->getMargin() == Margin(0, 10, 0, 0));
    EXPECT_EQ(linear(l->getItem(2))->getGravity(), G::RIGHT);
    // Placed from the top down, right-aligned, 10 points apart.
    const float top = l->getInnerContainerSize().height;
    EXPECT_FLOAT_EQ(l->getItem(0)->getTopBoundary(), top);
    // One item plus one gap lower: 440 - 140 - 10 = 290.
    EXPECT_FLOAT_EQ(l->getItem(1)->getTopBoundary(), top - 150);
    EXPECT_FLOAT_EQ(l->getItem(2)->getRightBoundary(), 200);
    EXPECT_EQ(l->getItem(2)->getLocalZOrder(), 2);
}

TEST_F(ListViewTest, ShortOrEmptyRunsGetTheViewSizeAndHorizontalListsSumWidths) {
    ListView* l = list();
    l->setItemsMargin(25);
    DirectorHarness::frame();
    // With no items the gap of 25 adds nothing, and the inner size falls back to the view's own.
    EXPECT_TRUE(l->getInnerContainerSize().equals(Size(200, 300)));

    l->setDirection(ScrollView::Direction::HORIZONTAL);
    l->setGravity(ListView::Gravity::BOTTOM);
    for (int i = 0; i < 4; ++i) l->pushBackCustomItem(item(Size(80, 50)));
    DirectorHarness::frame();
    // 320 + 75 = 395, wider than the 200 of the view; the height is not summed and stays at 300.
    EXPECT_FLOAT_EQ(l->getInnerContainerSize().width, 4 * 80 + 3 * 25);
    EXPECT_FLOAT_EQ(l->getInnerContainerSize().height, 300);
    EXPECT_TRUE(linear(l->getItem(1))->getMargin() == Margin(25, 0, 0, 0));
    EXPECT_EQ(linear(l->getItem(1))->getGravity(), G::BOTTOM);
    EXPECT_FLOAT_EQ(l->getItem(1)->getLeftBoundary(), 80 + 25);

    // A list runs along one axis only, so BOTH is refused and the earlier direction stays.
    l->setDirection(ScrollView::Direction::BOTH);
    EXPECT_EQ(l->getDirection(), ScrollView::Direction::HORIZONTAL);
}

TEST_F(ListViewTest, InsertRemoveAndBadIndexes) {
    ListView* l = list();
    Widget* a = item(Size(10, 10));
    Widget* b = item(Size(10, 10));
    Widget* c = item(Size(10, 10));
    l->pushBackCustomItem(a);
    l->pushBackCustomItem(c);
    l->insertCustomItem(b, 1);
    // Indexes past the end or below zero are dropped, not clamped: the count stays at the three
    // real items.
    l->insertCustomItem(item(Size(1, 1)), 9);
    l->insertCustomItem(item(Size(1, 1)), -1);
    ASSERT_EQ(l->getItems().size(), 3);
    EXPECT_EQ(l->getItem(1), b);
    EXPECT_EQ(l->getChildrenCount(), 3);
    EXPECT_EQ(l->getItem(3), nullptr);
    EXPECT_EQ(l->getIndex(nullptr), -1);

    l->removeItem(7);
    l->removeItem(-1);
    EXPECT_EQ(l->getItems().size(), 3);
    l->removeItem(0);
    EXPECT_EQ(l->getItem(0), b);
    l->removeLastItem();
    EXPECT_EQ(l->getItems().size(), 1);
    EXPECT_EQ(l->getChildrenCount(), 1);

    // Default items are clones of the model.
    l->insertDefaultItem(0);  // no model: nothing
    Widget* model = item(Size(30, 40));
    l->setItemModel(model);
    // A null model leaves the previous one in place. If it cleared the model, the two default
    // items below would not appear and the count would stay at 1 instead of reaching 3.
    l->setItemModel(nullptr);
    l->pushBackDefaultItem();
    l->insertDefaultItem(0);
    ASSERT_EQ(l->getItems().size(), 3);
    EXPECT_FLOAT_EQ(l->getItem(0)->getContentSize().height, 40);
    EXPECT_NE(l->getItem(0), model);

    l->removeAllItems();
    EXPECT_EQ(l->getItems().size(), 0);
    EXPECT_EQ(l->getChildrenCount(), 0);
}

TEST_F(ListViewTest, RelativeParameterIsTreatedAsNone) {
    ListView* l = list();
    Widget* w = item(Size(10, 10));
    auto* relative = ui::RelativeLayoutParameter::create();
    w->setLayoutParameter(relative);
    l->pushBackCustomItem(w);
    ASSERT_NE(linear(w), nullptr);
    EXPECT_EQ(linear(w)->getGravity(), G::NONE);  // centre vertical does not belong to a vertical list
    l->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    // Applies the changed gravity right away, so no frame is needed before the parameter is read.
    l->refreshView();
    EXPECT_EQ(linear(w)->getGravity(), G::CENTER_HORIZONTAL);
}

TEST_F(ListViewTest, TapSelectsOnDownAndUpADragOnlyOnDown) {
    ListView* l = list();
    for (int i = 0; i < 3; ++i) l->pushBackCustomItem(item(Size(200, 100)));
    // Three items of 100 fill the 300 points exactly, so nothing is offset by scrolling: item 0
    // takes y 200..300, item 2 takes 0..100.
    DirectorHarness::frame();
    // Item 1 spans y 100..200 of the view.
    touch.began(Vec2(100, 150));
    touch.ended(Vec2(100, 150));
    EXPECT_EQ(selections, (std::vector<int>{0, 1}));
    EXPECT_EQ(l->getCurSelectedIndex(), 1);

    selections.clear();
    // A move of 10 points is enough to turn the tap into a drag. The index already changed on the
    // way down, so it reads 0 although no end event follows.
    touch.began(Vec2(100, 250));
    touch.moved(Vec2(100, 240));
    touch.ended(Vec2(100, 240));
    EXPECT_EQ(selections, (std::vector<int>{0}));
    EXPECT_EQ(l->getCurSelectedIndex(), 0);
}

TEST_F(ListViewTest, NestedButtonSelectsItsItem) {
    ListView* l = list();
    for (int i = 0; i < 3; ++i) l->pushBackCustomItem(item(Size(200, 100)));
    Widget* button = item(Size(40, 40));
    // Item 2 lies at the bottom of the view with its origin at (0, 0), so this local point is also
    // the point touched below.
    button->setPosition(Vec2(100, 50));
    l->getItem(2)->addChild(button);
    DirectorHarness::frame();
    touch.began(Vec2(100, 50));
    touch.ended(Vec2(100, 50));
    EXPECT_EQ(l->getCurSelectedIndex(), 2);
    // The touch starts on the button, not on the item, yet the list reports one pair of events and
    // not a second pair for the nested widget.
    EXPECT_EQ(selections, (std::vector<int>{0, 1}));
}

TEST_F(ListViewTest, SelectionCallbackMayRemoveTheItemOrTheList) {
    ListView* l = list();
    for (int i = 0; i < 3; ++i) l->pushBackCustomItem(item(Size(200, 100)));
    DirectorHarness::frame();
    l->addEventListener([l](Ref*, ListView::EventType e) {
        // Waits for the end event, when the index still names the tapped item 1; the list has to
        // survive losing an item from inside its own callback.
        if (e == ListView::EventType::ON_SELECTED_ITEM_END) l->removeItem(l->getCurSelectedIndex());
    });
    touch.began(Vec2(100, 150));
    touch.ended(Vec2(100, 150));
    EXPECT_EQ(l->getItems().size(), 2);

    // Has no event filter, so the list leaves the scene on the finger going down, and the release
    // arrives for a list that is already detached.
    l->addEventListener([l](Ref*, ListView::EventType) { l->removeFromParent(); });
    touch.began(Vec2(100, 250));
    touch.ended(Vec2(100, 250));
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

TEST_F(ListViewTest, RemovingTheItemBeingDraggedLeavesTheListUsable) {
    ListView* l = list();
    // Six items make 600 points of content in a 300 point view, so there is room to scroll.
    for (int i = 0; i < 6; ++i) l->pushBackCustomItem(item(Size(200, 100)));
    DirectorHarness::frame();
    touch.began(Vec2(100, 150));
    touch.moved(Vec2(100, 170));  // the list takes the drag
    l->removeItem(1);
    touch.moved(Vec2(100, 190));
    touch.ended(Vec2(100, 190));
    // Gives the layout and any movement left from the drag time to run before the position is
    // checked for NaN or infinity.
    for (int i = 0; i < 5; ++i) DirectorHarness::frame();
    EXPECT_EQ(l->getItems().size(), 5);
    EXPECT_TRUE(std::isfinite(l->getInnerContainer()->getPosition().y));

    selections.clear();
    touch.began(Vec2(100, 150));
    touch.ended(Vec2(100, 150));
    // Only the pair of events is checked, not the index, since the drag may have shifted which
    // item lies under the point.
    EXPECT_EQ(selections, (std::vector<int>{0, 1}));
}

TEST_F(ListViewTest, CloneCopiesItemsMarginAndGravity) {
    ListView* l = list();
    l->setItemsMargin(7);
    l->setGravity(ListView::Gravity::LEFT);
    for (int i = 0; i < 2; ++i) l->pushBackCustomItem(item(Size(50, 50)));
    auto* copy = dynamic_cast<ListView*>(l->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 2);
    // Counted next to the items because a clone that copied them both as children and as items
    // would end up with 4.
    EXPECT_EQ(copy->getChildrenCount(), 2);
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::LEFT);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::VERTICAL);
}

}  // namespace
}  // namespace stage::test
