/*
 * Lays out cells from a data source in one row or column of a scroll view and keeps only those
 * near the visible window as children. The table is its own scroll delegate, so each reported
 * offset change leads to scrollViewDidScroll(), which recycles cells that left the window and asks
 * the data source for those that entered. _vCellsPositions maps indices to positions and must be
 * rebuilt before the content size, which is read from its last entry. _cellsUsed holds the shown
 * cells, _indices their indices, and _cellsFreed the pool that dequeueCell() serves from.
 */
#include "stage/extension/TableView.h"

#include "stage/foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stage::extension {

TableView* TableView::create(TableViewDataSource* dataSource, Size size) { return create(dataSource, size, nullptr); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
    auto* table = new (std::nothrow) TableView();
    if (!table) return nullptr;
    table->initWithViewSize(size, container);
    table->autorelease();
    table->setDataSource(dataSource);
    // Positions come first, since _updateContentSize() reads the total length from them.
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView() = default;

TableView::~TableView() = default;

bool TableView::initWithViewSize(Size size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) return false;
    _indices->clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // This makes every offset change reach scrollViewDidScroll() below; the user's own delegate is
    // kept apart in _tableViewDelegate and gets the scroll forwarded from there.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder fillOrder) {
    if (_vordering == fillOrder) return;
    _vordering = fillOrder;
    if (!_cellsUsed.empty()) reloadData();
}

// A missing data source or a negative count reads as an empty table, so callers can loop and
// subtract without further checks.
ssize_t TableView::cellCount() {
    if (!_dataSource) return 0;
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    return count < 0 ? 0 : count;
}

namespace {

float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

// Length of a cell along the scroll axis. An infinite or NaN size counts as 0, because the
// positions are running sums and one such value would spoil every later one. It needs a data
// source, which a count above 0 guarantees.
float TableView::cellExtent(ssize_t index) {
    const Size size = _dataSource->tableCellSizeForIndex(this, index);
    return finiteOrZero(_direction == Direction::HORIZONTAL ? size.width : size.height);
}

TableViewCell* TableView::cellFromSource(ssize_t index) {
    TableViewCell* cell = _dataSource ? _dataSource->tableCellAtIndex(this, index) : nullptr;
    // Logged once until the next reload, since the visibility pass asks again for an empty index
    // on each scroll.
    if (!cell && !_nullCellLogged) {
        _nullCellLogged = true;
        log("TableView: the data source gave no cell for index %zd; the index stays empty\n", index);
    }
    return cell;
}

bool TableView::indexInRange(ssize_t idx) {
    if (idx < 0) return false;
    const ssize_t count = cellCount();
    return count > 0 && idx <= count - 1;
}

void TableView::reloadData() {
    // A data source or delegate that reloads from inside a layout would pull the cells
    // out from under it: ignored until the layout is done.
    if (_layingOut) return;
    LayoutScope scope(_layingOut);
    // No real direction equals NONE, so _updateContentSize() sees a change and puts the offset
    // back to the start.
    _oldDirection = Direction::NONE;
    _nullCellLogged = false;
    for (TableViewCell* cell : _cellsUsed) {
        // The delegate hears of the cell before reset() and removal, and the pool holds it before
        // its parent lets go.
        if (_tableViewDelegate) _tableViewDelegate->tableCellWillRecycle(this, cell);
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (_container && cell->getParent() == _container) _container->removeChild(cell, true);
    }
    _indices->clear();
    _cellsUsed.clear();
    _updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0) scrollViewDidScroll(this);
}

// The set answers for indices that are not shown without walking the list of cells.
TableViewCell* TableView::cellAtIndex(ssize_t idx) {
    if (_indices->find(idx) == _indices->end()) return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx) return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    if (!indexInRange(idx)) return;
    // The old cell goes to the pool before the data source is asked, so dequeueCell() may hand
    // that same cell back for refilling.
    if (TableViewCell* cell = cellAtIndex(idx)) _moveCellOutOfSight(cell);
    TableViewCell* cell = cellFromSource(idx);
    if (!cell) return;
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

// The data source must already count the new item, because the range check uses the current count:
// appending to five items means index 5 with a count of 6. With 3, 4 and 5 shown, inserting at 3
// renumbers them to 4, 5 and 6 and then fetches a cell for 3.
void TableView::insertCellAtIndex(ssize_t idx) {
    if (!indexInRange(idx)) return;
    if (TableViewCell* shown = cellAtIndex(idx)) {
        const ssize_t from = _cellsUsed.getIndex(shown);
        for (ssize_t i = _cellsUsed.size() - 1; i >= from; i--) {
            TableViewCell* cell = _cellsUsed.at(i);
            _setIndexForCell(cell->getIdx() + 1, cell);
        }
        recordUsedIndices();
    }
    if (TableViewCell* cell = cellFromSource(idx)) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
    _updateCellPositions();
    _updateContentSize();
}

void TableView::removeCellAtIndex(ssize_t idx) {
    if (!indexInRange(idx)) return;
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell) return;
    const ssize_t from = _cellsUsed.getIndex(cell);
    _moveCellOutOfSight(cell);
    _indices->erase(idx);
    _updateCellPositions();
    // The removed cell has left the list, so from now names the one after it. Removing 4 from 3,
    // 4, 5, 6 turns 5 and 6 into 4 and 5; if the last shown cell was removed, the loop does not
    // run.
    for (ssize_t i = _cellsUsed.size() - 1; i >= from; i--) {
        TableViewCell* later = _cellsUsed.at(i);
        _setIndexForCell(later->getIdx() - 1, later);
    }
    recordUsedIndices();
}

// The shifted cells keep the set in step with what is shown, so that the next pass
// neither doubles a cell nor leaves an index empty.
void TableView::recordUsedIndices() {
    _indices->clear();
    for (TableViewCell* cell : _cellsUsed) _indices->insert(cell->getIdx());
}

// Hands out the cell that has waited longest, or null when the pool is empty, in which case the
// data source has to create one. The retain keeps the cell alive while the pool drops its
// reference, and the autorelease balances it.
TableViewCell* TableView::dequeueCell() {
    if (_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = _cellsFreed.at(0);
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

void TableView::_addCellIfNecessary(TableViewCell* cell) {
    if (_container && cell->getParent() != _container) _container->addChild(cell);
    _cellsUsed.pushBack(cell);
    _indices->insert(cell->getIdx());
    // The cell was appended wherever its index belongs, so the list needs sorting before the next
    // pass.
    _isUsedCellsDirty = true;
}

void TableView::_updateContentSize() {
    Size size = Size::ZERO;
    const ssize_t cellsCount = cellCount();
    // The count is asked anew and may have grown since the positions were built; then the entry
    // for the total does not exist and the size stays zero.
    if (cellsCount > 0 && static_cast<ssize_t>(_vCellsPositions.size()) > cellsCount) {
        const float maxPosition = _vCellsPositions[cellsCount];
        if (_direction == Direction::HORIZONTAL) size = Size(maxPosition, _viewSize.height);
        else size = Size(_viewSize.width, maxPosition);
    }
    setContentSize(size);
    // Only a change of direction resets the offset, so updating the size during normal use does
    // not make the table jump. Vertical tables start at the top: content 500 in a view of 200
    // gives y = -300.
    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL) setContentOffset(Vec2(0, 0));
        else setContentOffset(Vec2(0, minContainerOffset().y));
        _oldDirection = _direction;
    }
}

Vec2 TableView::_offsetFromIndex(ssize_t index) {
    Vec2 offset = __offsetFromIndex(index);
    if (_vordering == VerticalFillOrder::TOP_DOWN && _dataSource) {
        // The cell's height whatever the direction.
        const float height = finiteOrZero(_dataSource->tableCellSizeForIndex(this, index).height);
        // Positions grow upwards from the first cell, so a top-down table mirrors them. With
        // content 120 high and cells of 40, cell 0 gets 120 - 0 - 40 = 80 and sits at the top.
        offset.y = getContentSize().height - offset.y - height;
    }
    return offset;
}

Vec2 TableView::__offsetFromIndex(ssize_t index) {
    if (_vCellsPositions.empty()) return Vec2::ZERO;
    // An index beyond the table uses the last entry, the end of the content, instead of reading
    // past it.
    const size_t entry = std::min(static_cast<size_t>(std::max<ssize_t>(index, 0)), _vCellsPositions.size() - 1);
    const float position = _vCellsPositions[entry];
    return _direction == Direction::HORIZONTAL ? Vec2(position, 0.0f) : Vec2(0.0f, position);
}

// Mirrors y for a top-down table and searches the positions. A point before the first cell gives
// 0, a point past the last gives -1; an empty table also gives -1, since 0 is above its highest
// index of -1.
ssize_t TableView::_indexFromOffset(Vec2 offset) {
    const ssize_t maxIdx = cellCount() - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = getContentSize().height - offset.y;
    ssize_t index = __indexFromOffset(offset);
    if (index != -1) {
        index = std::max<ssize_t>(0, index);
        if (index > maxIdx) index = -1;
    }
    return index;
}

// A value on a boundary belongs to whichever cell the search probes first.
ssize_t TableView::__indexFromOffset(Vec2 offset) {
    ssize_t low = 0;
    // Bounded by the position table as well as the count, so that entry index + 1 exists for each
    // probe.
    ssize_t high = std::min<ssize_t>(cellCount(), static_cast<ssize_t>(_vCellsPositions.size()) - 1) - 1;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    // With positions 0, 40, 80, 120 a search for 90 probes cell 1, moves up and finds cell 2. A
    // search for 130 ends with low at 3 and gives -1, while -10 leaves low at 0 and gives 0.
    while (high >= low) {
        const ssize_t index = low + (high - low) / 2;
        const float cellStart = _vCellsPositions[index];
        const float cellEnd = _vCellsPositions[index + 1];
        if (search >= cellStart && search <= cellEnd) return index;
        if (search < cellStart) high = index - 1;
        else low = index + 1;
    }
    return low <= 0 ? 0 : -1;
}

void TableView::_moveCellOutOfSight(TableViewCell* cell) {
    if (_tableViewDelegate) _tableViewDelegate->tableCellWillRecycle(this, cell);
    // Put into the pool before leaving the used list, so a reference to the cell remains
    // throughout. The index is read for _indices before reset() is called.
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    _indices->erase(cell->getIdx());
    cell->reset();
    if (_container && cell->getParent() == _container) _container->removeChild(cell, true);
}

void TableView::_setIndexForCell(ssize_t index, TableViewCell* cell) {
    // With the anchor in the corner, the computed position is the cell's lower left corner.
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

// Stores the start of each cell plus one closing entry for the total, so cell i spans entries i to
// i + 1. Three cells of 40 give 0, 40, 80, 120.
void TableView::_updateCellPositions() {
    const ssize_t cellsCount = cellCount();
    _vCellsPositions.resize(static_cast<size_t>(cellsCount) + 1, 0.0f);
    if (cellsCount > 0) {
        float currentPos = 0;
        for (ssize_t i = 0; i < cellsCount; i++) {
            _vCellsPositions[i] = currentPos;
            currentPos += cellExtent(i);
        }
        _vCellsPositions[cellsCount] = currentPos;
    }
}

void TableView::scrollViewDidScroll(ScrollView*) {
    // The flag _layingOut alone cannot decide this, because reloadData() sets it and then needs
    // this pass. Only a call from inside a running pass, such as a data source moving the offset,
    // is dropped.
    if (_layingOut && _inVisibilityPass) return;
    LayoutScope scope(_layingOut);
    LayoutScope pass(_inVisibilityPass);
    const ssize_t countOfItems = cellCount();
    if (countOfItems == 0) return;
    // The recycling loops below look only at the front and back of the list, which works only if
    // it is sorted by index.
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }
    if (_tableViewDelegate) _tableViewDelegate->scrollViewDidScroll(this);
    if (!_container) return;

    const float scaleX = _container->getScaleX();
    const float scaleY = _container->getScaleY();
    Vec2 offset = getContentOffset() * -1;
    const ssize_t maxIdx = std::max<ssize_t>(countOfItems - 1, 0);

    // Index 0 is at the top here, so the search starts from the upper edge of the window. With ten
    // cells of 50, a view of 200 and offset -300, the upper edge is 500, mirrored to 0, which is
    // cell 0; the lower edge 300 mirrors to 200, the border of cells 3 and 4, where the search
    // hits 4. Cells 0 to 4 are kept.
    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = offset.y + _viewSize.height / scaleY;
    ssize_t startIdx = _indexFromOffset(offset);
    // Past the last cell, as when the content is pulled beyond its end, the last cell stands in.
    if (startIdx == -1) startIdx = countOfItems - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y -= _viewSize.height / scaleY;
    else offset.y += _viewSize.height / scaleY;
    offset.x += _viewSize.width / scaleX;

    ssize_t endIdx = _indexFromOffset(offset);
    if (endIdx == -1) endIdx = countOfItems - 1;

    while (!_cellsUsed.empty() && _cellsUsed.at(0)->getIdx() < startIdx) _moveCellOutOfSight(_cellsUsed.at(0));
    // Recycling happens before new cells are requested, so the data source can reuse these in the
    // loop below.
    while (!_cellsUsed.empty()) {
        const ssize_t idx = _cellsUsed.back()->getIdx();
        if (!(idx <= maxIdx && idx > endIdx)) break;
        _moveCellOutOfSight(_cellsUsed.back());
    }

    for (ssize_t i = startIdx; i <= endIdx; i++) {
        if (_indices->find(i) != _indices->end()) continue;
        updateCellAtIndex(i);
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!touch || !_container || !isVisible()) return false;
    const bool touchResult = ScrollView::onTouchBegan(touch, event);
    // One finger may become a tap and highlights the cell under it; a second finger makes it a
    // pinch, so the highlight is taken back.
    if (_touches.size() == 1) {
        const Vec2 point = getContainer()->convertTouchToNodeSpace(touch);
        const ssize_t index = _indexFromOffset(point);
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableViewDelegate) _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    } else if (_touchedCell) {
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    // The base handler goes first because it decides whether the finger has passed the drag
    // threshold; from then on the touch can no longer be a tap.
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell && isTouchMoved()) {
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    if (!touch || !isVisible()) return;
    // Still set only if the finger never turned into a drag or a pinch. The bounding box is in the
    // parent's space, so its origin is converted before the comparison with the touch's world
    // location.
    if (_touchedCell) {
        Rect bb = getBoundingBox();
        if (_parent) bb.origin = _parent->convertToWorldSpace(bb.origin);
        if (bb.containsPoint(touch->getLocation()) && _tableViewDelegate) {
            _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
            _tableViewDelegate->tableCellTouched(this, _touchedCell);
        }
        _touchedCell = nullptr;
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    ScrollView::onTouchCancelled(touch, event);
    // A cancelled touch takes the highlight back but never reports the cell as touched.
    if (_touchedCell) {
        if (_tableViewDelegate) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
        _touchedCell = nullptr;
    }
}

}  // namespace stage::extension
