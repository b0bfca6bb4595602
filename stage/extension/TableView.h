#pragma once

#include "stage/extension/ScrollView.h"
#include "stage/extension/TableViewCell.h"
#include "stage/foundation/Vector.h"

#include <memory>
#include <set>
#include <vector>

namespace stage::extension {

class TableView;

// Answers the table's questions about its cells.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    // The table never asks this itself.
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    // The cell to show at the index; take it from dequeueCell when one waits.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

// Hears scrolling and what happens to cells.
class TableViewDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override {}
    void scrollViewDidZoom(ScrollView* view) override {}
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

// A scroll view that shows a list of cells along one axis, keeping nodes only for the
// cells in the visible window and reusing the cells that leave it.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder { TOP_DOWN = 0, BOTTOM_UP = 1 };

    // Laid out and filled when it returns.
    static TableView* create(TableViewDataSource* dataSource, Size size);
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

    TableView();
    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr);

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() { return _vordering; }

    // Indices of -1, of 0 cells or beyond the count are ignored.
    void updateCellAtIndex(ssize_t idx);
    void insertCellAtIndex(ssize_t idx);
    void removeCellAtIndex(ssize_t idx);
    void reloadData();
    // The oldest free cell, autoreleased, or null.
    TableViewCell* dequeueCell();
    // The cell showing the index, or null.
    TableViewCell* cellAtIndex(ssize_t idx);

    // ---- overrides ----
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // The visibility pass.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override {}

    void _updateContentSize();
    void _updateCellPositions();
    Vec2 _offsetFromIndex(ssize_t index);
    ssize_t _indexFromOffset(Vec2 offset);

protected:
    ssize_t __indexFromOffset(Vec2 offset);
    Vec2 __offsetFromIndex(ssize_t index);
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(ssize_t index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    // The data source's count, negative counts as 0.
    ssize_t cellCount();
    // The data source's size along the table's axis, not-a-number or infinite as 0.
    float cellExtent(ssize_t index);
    // The data source's cell, or null (logged once per reload) when it has none.
    TableViewCell* cellFromSource(ssize_t index);
    // The index set again from the cells shown.
    void recordUsedIndices();
    bool indexInRange(ssize_t idx);

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    // Made with the table, not by its init: a table made by `new` is still asked for cells.
    std::unique_ptr<std::set<ssize_t>> _indices = std::make_unique<std::set<ssize_t>>();
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
    bool _nullCellLogged = false;
    // Set while reloadData or the visibility pass runs.
    bool _layingOut = false;
    bool _inVisibilityPass = false;

    // Sets a flag for its lifetime, restoring the earlier value.
    struct LayoutScope {
        explicit LayoutScope(bool& flag) : _flag(flag), _was(flag) { _flag = true; }
        ~LayoutScope() { _flag = _was; }
        LayoutScope(const LayoutScope&) = delete;
        LayoutScope& operator=(const LayoutScope&) = delete;
        bool& _flag;
        bool _was;
    };
};

}  // namespace stage::extension
