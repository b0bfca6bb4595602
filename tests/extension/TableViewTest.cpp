/*
 * Checks which cells a table view keeps in its container as it fills, scrolls, reloads and takes
 * touches. One Cells object is both data source and delegate: asked for a cell, it tries the
 * table's free ones before making a new one, and it logs cell notices by index. Most tests show
 * 100 cells of 100 x 40 in a 400-high view, so ten fit and the content is 4000 high. Special
 * counts, sizes or null answers are set before the table is made, because creating it already asks
 * for cells.
 */
#include "stage/extension/TableView.h"
#include "ControlTestSupport.h"
#include "ScrollViewTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <map>

namespace stage::test {
namespace {

using extension::TableView;
using extension::TableViewCell;
using FillOrder = TableView::VerticalFillOrder;

// Cells of one size; counts the cells it had to make and logs what the table tells it.
class Cells : public extension::TableViewDataSource, public extension::TableViewDelegate {
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return size; }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        // Having the key is enough; the stored bool is not read.
        if (nullAt.count(idx)) return nullptr;
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            created++;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { note("unhighlight", cell); }
    // The log takes the index from the cell itself, which works only because the table calls this
    // before it sets a recycled cell's index to -1.
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override { note("recycle", cell); }
    void scrollViewDidScroll(extension::ScrollView*) override { scrolls++; }

    void note(const char* what, TableViewCell* cell) { log.push_back(std::string(what) + ":" + std::to_string(cell->getIdx())); }

    ssize_t count = 100;
    Size size{100, 40};
    std::map<ssize_t, bool> nullAt;
    int created = 0;
    int scrolls = 0;
    std::vector<std::string> log;
};

// The indices of the cells in the container as ranges ("0-9", "0-4,6-9"), or "twice:<i>"
// when two cells show one index.
std::string shownIndices(TableView* table) {
    std::vector<ssize_t> indices;
    for (Node* child : table->getContainer()->getChildren()) {
        if (auto* cell = dynamic_cast<TableViewCell*>(child)) indices.push_back(cell->getIdx());
    }
    std::sort(indices.begin(), indices.end());
    std::string out;
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) j++;
        // Equal neighbours end a run just as a gap does, so they are looked for here. For 1, 2, 2,
        // 3 the run stops at the first 2 and the result is "twice:2"; for 0 to 4 and 6 to 9 it
        // stops at 4 and the next range starts at 6.
        if (j + 1 < indices.size() && indices[j + 1] == indices[j]) return "twice:" + std::to_string(indices[j]);
        out += (out.empty() ? "" : ",") + std::to_string(indices[i]);
        if (j > i) out += "-" + std::to_string(indices[j]);
        i = j + 1;
    }
    return out;
}

class TableViewTest : public WidgetDrawingTest {
protected:
    TableView* table(FillOrder order = FillOrder::TOP_DOWN, Size viewSize = Size(100, 400)) {
        TableView* t = TableView::create(&cells, viewSize);
        t->setDelegate(&cells);
        t->setVerticalFillOrder(order);
        scene->addChild(t);
        // Creation fills the table bottom up, and the order set afterwards can replace those cells
        // while the delegate is already listening. Clearing the log leaves a test only its own
        // notices; `created` is not reset.
        cells.log.clear();
        return t;
    }
    Cells cells;
    Finger finger{0};
};

TEST_F(TableViewTest, AHundredCellsShowTheTopTenForEitherFillOrder) {
    TableView* top = table(FillOrder::TOP_DOWN);
    EXPECT_EQ(shownIndices(top), "0-9");
    EXPECT_TRUE(top->getContentSize().equals(Size(100, 4000)));
    EXPECT_EQ(top->getContentOffset(), Vec2(0, -3600));
    EXPECT_FLOAT_EQ(top->cellAtIndex(0)->getPositionY(), 3960);
    EXPECT_EQ(top->cellAtIndex(10), nullptr);

    TableView* bottom = TableView::create(&cells, Size(100, 400));
    EXPECT_EQ(bottom->getVerticalFillOrder(), FillOrder::BOTTOM_UP);
    EXPECT_EQ(shownIndices(bottom), "90-99");
    // Counted from the bottom, cell 90 starts at 90 x 40 = 3600, where the window at offset -3600
    // begins.
    EXPECT_FLOAT_EQ(bottom->cellAtIndex(90)->getPositionY(), 3600);
}

TEST_F(TableViewTest, ScrollingRecyclesTheOldestCellsFirstAndReusesThem) {
    TableView* t = table();
    const int createdAtFirst = cells.created;
    TableViewCell* first[3] = {t->cellAtIndex(0), t->cellAtIndex(1), t->cellAtIndex(2)};
    // Half a cell into cell 3: cells 3 to 13 show.
    t->setContentOffset(Vec2(0, -3600 + 140));
    // The window now runs from 140 / 40 = 3.5 cells down to 13.5, so eleven cells meet it. Seven
    // stay, the three freed ones serve 10 to 12, and only 13 has to be made.
    EXPECT_EQ(shownIndices(t), "3-13");
    EXPECT_EQ(joined(cells.log), "recycle:0 recycle:1 recycle:2");
    EXPECT_EQ(t->cellAtIndex(10), first[0]);
    EXPECT_EQ(t->cellAtIndex(11), first[1]);
    EXPECT_EQ(t->cellAtIndex(12), first[2]);
    EXPECT_EQ(cells.created, createdAtFirst + 1);
}

TEST_F(TableViewTest, DequeueGivesFreeCellsOldestFirstWithoutAnIndex) {
    TableView* t = table();
    TableViewCell* zero = t->cellAtIndex(0);
    TableViewCell* one = t->cellAtIndex(1);
    cells.count = 0;
    t->reloadData();
    EXPECT_EQ(cells.log.size(), 10u);
    EXPECT_EQ(cells.log.front(), "recycle:0");
    EXPECT_EQ(t->dequeueCell(), zero);
    TableViewCell* next = t->dequeueCell();
    EXPECT_EQ(next, one);
    EXPECT_EQ(next->getIdx(), -1);
    EXPECT_EQ(next->getParent(), nullptr);
}

TEST_F(TableViewTest, ReloadReturnsToTheStartAndRecyclesEveryCell) {
    TableView* t = table();
    t->setContentOffset(Vec2(0, -2000));
    cells.log.clear();
    cells.count = 50;
    t->reloadData();
    // 50 cells are 2000 high, so the start is 400 - 2000 = -1600.
    EXPECT_EQ(t->getContentOffset(), Vec2(0, -1600));
    EXPECT_EQ(shownIndices(t), "0-9");
    EXPECT_EQ(std::count_if(cells.log.begin(), cells.log.end(),
                            [](const std::string& e) { return e.rfind("recycle:", 0) == 0; }),
              11);
}

TEST_F(TableViewTest, RemoveAndInsertRenumberTheLaterCells) {
    TableView* t = table();
    TableViewCell* four = t->cellAtIndex(4);
    TableViewCell* three = t->cellAtIndex(3);
    t->removeCellAtIndex(3);
    EXPECT_EQ(three->getIdx(), -1);
    EXPECT_EQ(t->cellAtIndex(3), four);
    EXPECT_FLOAT_EQ(four->getPositionY(), 4000 - 3 * 40 - 40);
    cells.count = 99;
    // The removal turned 4 to 9 into 3 to 8. Setting the offset to its present value makes the
    // table work out the shown cells again, which fills index 9.
    t->setContentOffset(t->getContentOffset());
    EXPECT_EQ(shownIndices(t), "0-9");

    cells.count = 100;
    TableViewCell* two = t->cellAtIndex(2);
    t->insertCellAtIndex(2);
    EXPECT_EQ(two->getIdx(), 3);
    EXPECT_NE(t->cellAtIndex(2), two);
    EXPECT_EQ(t->cellAtIndex(3), two);
    t->setContentOffset(t->getContentOffset());
    EXPECT_EQ(shownIndices(t), "0-9");

    // Out-of-range indices change nothing.
    for (ssize_t idx : {static_cast<ssize_t>(-1), static_cast<ssize_t>(-7), static_cast<ssize_t>(100)}) {
        // With 100 cells, 100 is one past the last. -1 is also the index a free cell carries, so
        // it must not be taken for a match.
        t->updateCellAtIndex(idx);
        t->insertCellAtIndex(idx);
        t->removeCellAtIndex(idx);
    }
    EXPECT_EQ(shownIndices(t), "0-9");
}

TEST_F(TableViewTest, ATapReportsHighlightThenUnhighlightAndTouch) {
    table();
    finger.began(Vec2(8, 390));
    EXPECT_EQ(joined(cells.log), "highlight:0");
    finger.ended(Vec2(8, 390));
    EXPECT_EQ(joined(cells.log), "highlight:0 unhighlight:0 touched:0");
}

TEST_F(TableViewTest, ADragPastTheThresholdOrACancelOnlyUnhighlights) {
    table();
    const float past = dragThresholdInPoints() + 1;
    // 300 is 100 below the view's top, or 2.5 cells, so cell 2 is hit.
    finger.began(Vec2(8, 300));
    finger.moved(Vec2(8, 300 - past * 0.5f));
    EXPECT_EQ(joined(cells.log), "highlight:2");
    finger.moved(Vec2(8, 300 + past));
    finger.ended(Vec2(8, 300 + past));
    EXPECT_EQ(joined(cells.log), "highlight:2 unhighlight:2");
    // Lets any movement after the release end, so that 390 is over cell 0 again.
    passTime(1);
    cells.log.clear();
    finger.began(Vec2(8, 390));
    finger.cancelled(Vec2(8, 390));
    EXPECT_EQ(joined(cells.log), "highlight:0 unhighlight:0");
}

TEST_F(TableViewTest, ADataSourceAnsweringNullLeavesTheIndexEmpty) {
    cells.nullAt[5] = true;
    TableView* t = table();
    EXPECT_EQ(t->cellAtIndex(5), nullptr);
    EXPECT_NE(t->cellAtIndex(6), nullptr);
    EXPECT_EQ(t->getContainer()->getChildrenCount(), 9);
    // Index 5 stays in the window, which now starts 2.5 cells down, so the update and the insert
    // meet a null answer for an index in view.
    t->setContentOffset(Vec2(0, -3500));
    t->updateCellAtIndex(5);
    t->insertCellAtIndex(5);
    EXPECT_EQ(t->cellAtIndex(5), nullptr);
}

TEST_F(TableViewTest, BadCountsAndSizesGiveAnEmptyTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ssize_t count;
        Size size;
    };
    for (const Case& c : {Case{-5, Size(100, 40)}, Case{10, Size(100, nan)}, Case{10, Size(100, inf)}}) {
        cells.count = c.count;
        cells.size = c.size;
        // The counter runs on from one table to the next, so it goes back to 0 first.
        cells.scrolls = 0;
        TableView* t = table();
        EXPECT_EQ(t->getContentSize().height, 0) << c.count;
        EXPECT_TRUE(std::isfinite(t->getContentOffset().y));
        if (c.count < 0) {
            EXPECT_EQ(cells.scrolls, 0);
        }
        t->removeFromParent();
    }
}

TEST_F(TableViewTest, AHorizontalTableLaysCellsOutLeftToRight) {
    cells.size = Size(30, 400);
    TableView* t = TableView::create(&cells, Size(100, 400));
    t->setDirection(extension::ScrollView::Direction::HORIZONTAL);
    // Creation laid the cells out for the vertical default; the reload places them along x. 100 /
    // 30 is about 3.3, so cells 0 to 3 show.
    t->reloadData();
    EXPECT_TRUE(t->getContentSize().equals(Size(3000, 400)));
    EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(shownIndices(t), "0-3");
    EXPECT_FLOAT_EQ(t->cellAtIndex(2)->getPositionX(), 60);
    EXPECT_FLOAT_EQ(t->cellAtIndex(2)->getPositionY(), 0);
}

}  // namespace
}  // namespace stage::test
