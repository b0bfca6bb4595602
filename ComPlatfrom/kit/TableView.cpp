/*
 * Builds every row's cell up front on reload and stacks them top to bottom as subviews, so
 * scrolling needs no further calls to the data source. The rows kept from the last reload answer
 * later questions about counts, cells and taps. Source and delegate are held weakly and locked for
 * each use, so either may be gone: without a source the table is empty, without a delegate rows
 * get the default height and selection does nothing.
 */
#include "ComPlatfrom/kit/TableView.h"

#include <cmath>

namespace stage::account {

namespace {
// Far beyond any list a screen shows: a data source that answers nonsense stays bounded.
constexpr int kMaxTableRows = 10000;
}  // namespace

std::shared_ptr<TableView> TableView::create(const Rect& frame) {
    return std::shared_ptr<TableView>(new TableView(frame));
}

void TableView::reloadData() {
    for (auto& section : rows_)
        for (Row& row : section)
            if (row.cell) row.cell->removeFromSuperview();
    rows_.clear();
    std::shared_ptr<TableViewDataSource> source = dataSource_.lock();
    if (!source) {
        setContentSize(Size(bounds().size.width, 0));
        return;
    }
    std::shared_ptr<TableViewDelegate> delegate = delegate_.lock();
    // The callbacks below run outside code that might release the table.
    std::shared_ptr<View> keep = shared_from_this();
    double y = 0;
    // Counts rows across all sections, so the cap applies to the whole table.
    int total = 0;
    const int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    for (int s = 0; s < sections && total < kMaxTableRows; ++s) {
        rows_.emplace_back();
        const int count = std::max(0, source->numberOfRowsInSection(*this, s));
        for (int r = 0; r < count && total < kMaxTableRows; ++r, ++total) {
            const IndexPath path{s, r};
            double height = delegate ? delegate->heightForRowAtIndexPath(*this, path) : 44;
            // A NaN or infinite height would spoil y for every row after it.
            if (!std::isfinite(height) || height < 0) height = 0;
            std::shared_ptr<View> cell = source->cellForRowAtIndexPath(*this, path);
            if (cell) {
                cell->setFrame(Rect(0, y, bounds().size.width, height));
                addSubview(cell);
            }
            // Stored even without a cell, so positions in rows_ match the index paths. Such a row
            // still takes up its height: heights 44 and 60 put the third row at 104 either way.
            rows_.back().push_back(Row{path, cell});
            y += height;
        }
    }
    setContentSize(Size(bounds().size.width, y));
}

// Giving 0 for a section out of range lets cellAt() and selectRow() check the section and the row
// with one comparison.
int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= static_cast<int>(rows_.size())) return 0;
    return static_cast<int>(rows_[static_cast<size_t>(section)].size());
}

std::shared_ptr<View> TableView::cellAt(IndexPath path) const {
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section)) return nullptr;
    return rows_[static_cast<size_t>(path.section)][static_cast<size_t>(path.row)].cell;
}

void TableView::selectRow(IndexPath path) {
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section)) return;
    if (std::shared_ptr<TableViewDelegate> delegate = delegate_.lock()) {
        std::shared_ptr<View> keep = shared_from_this();
        delegate->didSelectRowAtIndexPath(*this, path);
    }
}

void TableView::tappedAt(Point point) {
    for (const auto& section : rows_)
        for (const Row& row : section)
            if (row.cell && row.cell->frame().contains(point)) {
                // The path is passed by value and the loop is left at once, because the delegate
                // may reload the table and clear rows_ under the iteration.
                selectRow(row.path);
                return;
            }
}

}  // namespace stage::account
