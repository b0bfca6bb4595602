/*
 * Checks how a row of pages moves, snaps and keeps its index. The fixture lays out a 400 x 300
 * view directly, so the tests can read page positions without running a frame, and they advance a
 * snap by calling update with chosen steps. Movement comes either from touches or from the probe's
 * exact drag and release calls. One counter collects the page events, including those for a snap
 * that ends on the page it began on.
 */
#include "stage/scene/Scene.h"
#include "stage/ui/PageView.h"
#include "support/DirectorHarness.h"
#include "TouchDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage::test {
namespace {

using ui::Layout;
using ui::PageView;
using ui::Widget;

// Opens the drag and release steps to the tests, to place the row exactly.
class ProbePageView : public PageView {
public:
    // Follows the usual two-step creation; the result is autoreleased, so the view lives on only
    // once a parent holds it.
    static ProbePageView* create() {
        auto* v = new ProbePageView();
        v->init();
        v->autorelease();
        return v;
    }
    using PageView::handleReleaseLogic;
    using PageView::scrollPages;
};

class PageViewTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }

    // A 400 x 300 view at the origin with `count` pages, laid out.
    ProbePageView* pages(int count) {
        ProbePageView* v = ProbePageView::create();
        v->setContentSize(Size(400, 300));
        for (int i = 0; i < count; ++i) v->addPage(Layout::create());
        v->addEventListener([this](Ref*, PageView::EventType) { ++turns; });
        scene->addChild(v);
        // Places the pages at once; scrolling depends on the first and last pages that this pass
        // finds.
        v->doLayout();
        return v;
    }

    // Offset of a page from the left edge of the view: 0 means that it is the one on show.
    static float x(PageView* v, int page) { return v->getPage(page)->getPosition().x; }

    // Runs updates of 0.05 s until the snap ends (at most 2 s).
    static void settle(PageView* v) {
        for (int i = 0; i < 40 && v->isAutoScrolling(); ++i) v->update(0.05f);
    }

    Scene* scene = nullptr;
    TouchDriver touch;
    int turns = 0;
};

TEST_F(PageViewTest, PagesStandInARowAndScrollToPageTakes0Point2Seconds) {
    PageView* v = pages(3);
    EXPECT_EQ(x(v, 0), 0);
    EXPECT_EQ(x(v, 1), 400);
    EXPECT_EQ(x(v, 2), 800);
    EXPECT_TRUE(v->getPage(2)->getContentSize().equals(Size(400, 300)));
    v->scrollToPage(2);
    // Page 2 starts at 800 and has to cover that in 0.2 s, so half the time leaves it at 400.
    v->update(0.1f);
    EXPECT_FLOAT_EQ(x(v, 2), 400);  // 4000 points per second
    EXPECT_EQ(turns, 0);
    v->update(0.1f);
    // A third step leaves room for rounding, so the end does not depend on two steps of 0.1 adding
    // up exactly.
    v->update(0.1f);
    EXPECT_FLOAT_EQ(x(v, 2), 0);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(v->getCurPageIndex(), 2);
    // Valid indexes are 0 to 2; either bad one is ignored and starts no movement.
    v->scrollToPage(3);
    v->scrollToPage(-1);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(PageViewTest, ReleaseTurnsAtExactlyHalfAWidthAndNotAPointLess) {
    // Half of the 400 point width is 200: a drag of 199 returns to page 0, one of 200 turns to
    // page 1, and both fire one event.
    for (float drag : {-199.0f, -200.0f}) {
        ProbePageView* v = pages(3);
        turns = 0;
        v->scrollPages(drag);
        v->handleReleaseLogic(nullptr);
        settle(v);
        EXPECT_EQ(v->getCurPageIndex(), drag == -200.0f ? 1 : 0) << drag;
        EXPECT_FLOAT_EQ(x(v, v->getCurPageIndex()), 0) << drag;
        EXPECT_EQ(turns, 1) << drag;
        // Takes this view out of the scene before the next round adds its own.
        v->removeFromParent();
    }
}

TEST_F(PageViewTest, DragsStopAtTheFirstAndLastPages) {
    PageView* v = pages(2);
    touch.began(Vec2(200, 150));
    touch.moved(Vec2(300, 150));  // right on the first page
    // The row does not follow a drag past its first page, so the next move starts from 0 and not
    // from 100.
    EXPECT_EQ(x(v, 0), 0);
    touch.moved(Vec2(0, 150));  // 300 points left: past half a width
    touch.ended(Vec2(0, 150));
    settle(v);
    EXPECT_EQ(v->getCurPageIndex(), 1);
    EXPECT_EQ(turns, 1);
    EXPECT_NEAR(x(v, 1), 0, 1e-3);

    touch.began(Vec2(300, 150));
    touch.moved(Vec2(100, 150));  // left on the last page
    EXPECT_NEAR(x(v, 1), 0, 1e-3);
    touch.ended(Vec2(100, 150));
    settle(v);
    EXPECT_EQ(v->getCurPageIndex(), 1);
    // The row never left its place, but the release still snaps and counts as a second event.
    EXPECT_EQ(turns, 2);
}

TEST_F(PageViewTest, TapSnapsToTheCurrentPageAndFiresOnce) {
    PageView* v = pages(2);
    touch.began(Vec2(200, 150));
    touch.ended(Vec2(200, 150));
    DirectorHarness::frame();
    DirectorHarness::frame();
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(x(v, 0), 0);
}

TEST_F(PageViewTest, ChildButtonKeepsItsHighlightUpTo5PointsSideways) {
    PageView* v = pages(2);
    Widget* button = Widget::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    button->setPosition(Vec2(200, 150));
    button->setTouchEnabled(true);
    v->getPage(0)->addChild(button);

    touch.began(Vec2(200, 150));
    // 5 points sideways still belong to the button; the sixth, below, takes the highlight away and
    // starts moving the row.
    touch.moved(Vec2(195, 150));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(x(v, 0), 0);
    touch.moved(Vec2(194, 150));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_LT(x(v, 0), 0);
    touch.ended(Vec2(194, 150));
    settle(v);
    // 6 points are far below the 200 needed to turn, so the row returns.
    EXPECT_EQ(x(v, 0), 0);
}

TEST_F(PageViewTest, RemovalClearsTheBoundaryPagesAndLowersTheIndex) {
    ProbePageView* v = pages(3);
    v->scrollToPage(2);
    settle(v);
    v->removePage(v->getPage(2));
    // Without a layout pass the row cannot move: the released page is not used.
    EXPECT_FALSE(v->scrollPages(-10));
    v->doLayout();
    // The index pointed at the removed page 2, and the last page left is 1.
    EXPECT_EQ(v->getCurPageIndex(), 1);
    EXPECT_EQ(x(v, 1), 0);

    v->removeAllPages();
    // With no pages, scrolling, releasing and jumping all have to do nothing, and the index rests
    // at 0.
    EXPECT_FALSE(v->scrollPages(-10));
    v->handleReleaseLogic(nullptr);
    v->scrollToPage(0);
    v->doLayout();
    EXPECT_EQ(v->getCurPageIndex(), 0);
    EXPECT_EQ(v->getChildrenCount(), 0);
}

TEST_F(PageViewTest, InsertAddWidgetAndBadInput) {
    PageView* v = pages(1);
    Layout* a = Layout::create();
    v->insertPage(a, 0);
    // Inserting a page that is already in the row is ignored, as are the bad index and the null
    // pages, so the count is the first page plus `a`.
    v->insertPage(a, 0);
    v->insertPage(Layout::create(), -1);
    v->insertPage(nullptr, 0);
    v->addPage(nullptr);
    EXPECT_EQ(v->getPages().size(), 2);
    EXPECT_EQ(v->getPage(0), a);
    EXPECT_EQ(v->getPage(5), nullptr);

    v->addWidgetToPage(Widget::create(), 0, false);
    EXPECT_EQ(a->getChildrenCount(), 1);
    v->addWidgetToPage(Widget::create(), 9, false);
    EXPECT_EQ(v->getPages().size(), 2);
    // The last argument decides what an index past the end means: false drops the widget, true
    // appends a new page for it, at index 2 here and already sized to the view.
    v->addWidgetToPage(Widget::create(), 9, true);
    EXPECT_EQ(v->getPages().size(), 3);
    EXPECT_TRUE(v->getPage(2)->getContentSize().equals(Size(400, 300)));
    v->removePageAtIndex(7);
    EXPECT_EQ(v->getPages().size(), 3);

    v->setLayoutType(Layout::Type::VERTICAL);
    // Pages are placed by the view itself, so asking for another layout type has no effect.
    EXPECT_EQ(v->getLayoutType(), Layout::Type::ABSOLUTE);
    auto* copy = dynamic_cast<PageView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPages().size(), 3);
    EXPECT_EQ(copy->getDescription(), "PageView");
}

}  // namespace
}  // namespace stage::test
