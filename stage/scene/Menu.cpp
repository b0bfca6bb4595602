/*
 * Turns touches into highlighting and activation of menu items, and lays the items out in lines or
 * grids. A touch passes from the listener made in resetTouchEventListener to onTouchBegan, which
 * picks an item and moves _state to TRACKING_TOUCH. Later events work on that _selectedItem, and
 * the end of the touch, a cancel or onExit returns the state to WAITING. Since _selectedItem is
 * not retained, removeChild clears it before the child goes. The grid alignments walk the children
 * twice, first to measure and then to place them.
 */
#include "stage/scene/Menu.h"

#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/MenuItem.h"

#include <cmath>
#include <new>
#include <vector>

namespace stage {

namespace {

constexpr float kDefaultPadding = 5;
constexpr float kColumnPadding = 5;
constexpr float kRowPadding = 5;
// The squared distance a finger may travel before a non-swallowing menu gives up its item.
constexpr float kGiveUpDistanceSquared = 100;

// The sizes the grid alignments compute with are whole numbers. Sizes that are not
// numbers, negative or beyond 2^24 points are kept inside that range, so the integer
// arithmetic below neither overflows nor converts an out-of-range float.
constexpr float kLargestSize = 16777216.0f;

// The larger of `current` and `size` (`current` when size is not a number), truncated.
unsigned larger(unsigned current, float size) {
    // The test is negated because a comparison with NaN is false, so NaN takes this return too;
    // "size <= current" would let it reach the cast below.
    if (!(size > static_cast<float>(current))) return current;
    return static_cast<unsigned>(size < kLargestSize ? size : kLargestSize);
}

// `value` truncated toward zero, within +-2^24.
int truncated(float value) {
    // NaN must be caught first: both range tests below are false for it, and converting it to int
    // is undefined.
    if (std::isnan(value)) return 0;
    if (value > kLargestSize) value = kLargestSize;
    if (value < -kLargestSize) value = -kLargestSize;
    return static_cast<int>(value);
}

// The count at `index`; a negative count reads as 0 (one item, as 0 does).
unsigned countAt(const ValueVector& counts, size_t index) {
    const int count = counts[index].asInt();
    return count > 0 ? static_cast<unsigned>(count) : 0u;
}

}  // namespace

// ---- creation ----

Menu* Menu::create() {
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

// The arguments after firstItem must end with a null MenuItem pointer, since va_arg cannot tell
// where they stop. A null firstItem gives an empty menu without reading args.
Menu* Menu::createWithItems(MenuItem* firstItem, va_list args) {
    Vector<MenuItem*> items;
    if (firstItem != nullptr) {
        items.pushBack(firstItem);
        while (MenuItem* item = va_arg(args, MenuItem*)) items.pushBack(item);
    }
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu != nullptr && menu->initWithArray(items)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

Menu::~Menu() = default;

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;

    const Size winSize = Director::getInstance()->getWinSize();
    // Positions ignore the anchor, so the menu's origin lands at half the window size, (240, 160)
    // for a 480 x 320 window. The alignment methods place items around that origin.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));

    int z = 0;
    for (MenuItem* item : items) addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    resetTouchEventListener(true);
    return true;
}

void Menu::resetTouchEventListener(bool swallow) {
    if (_eventDispatcher != nullptr) {
        // Removing the old listener first keeps this menu from handling one touch twice. The
        // callbacks capture this without retaining it, so the listener must not outlive the menu,
        // which is registered as its target.
        _eventDispatcher->removeEventListenersForTarget(this);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    // Recorded even without a dispatcher, because onTouchMoved reads it to decide whether dragging
    // gives the item up.
    _swallowsTouchesMode = swallow;
}

std::string Menu::getDescription() const {
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

// ---- children and life cycle ----

void Menu::removeChild(Node* child, bool cleanup) {
    if (child != nullptr && child == _selectedItem) _selectedItem = nullptr;
    Node::removeChild(child, cleanup);
}

void Menu::onEnter() {
    Node::onEnter();
}

void Menu::onExit() {
    if (_state == State::TRACKING_TOUCH) {
        // Only an item still highlighted: one the finger left, or one whose own tap
        // callback removes the menu, was unselected already.
        if (_selectedItem != nullptr && _selectedItem->isSelected()) _selectedItem->unselected();
        _selectedItem = nullptr;
        // Without this reset a menu that left the scene in the middle of a touch would refuse
        // touches after coming back, as onTouchBegan claims one only in WAITING.
        _state = State::WAITING;
    }
    Node::onExit();
}

// ---- touches ----

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    // Walks the children from last to first, so of two overlapping items the one later in the list
    // wins. Children that are not menu items are passed over.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        Rect box = item->rect();
        // rect() is in the parent's space but the touch is converted to the item's own, where the
        // box starts at zero. For a box of (80, 40, 40, 20), the local point (10, 5) is inside
        // only once the origin is cleared.
        box.origin = Vec2::ZERO;
        if (box.containsPoint(item->convertToNodeSpace(location))) return item;
    }
    return nullptr;
}

Vec2 Menu::touchPoint(Touch* touch) const {
    return convertToWorldSpace(convertToNodeSpace(touch->getLocation()));
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (_state != State::WAITING || !_visible || !_enabled) return false;
    // The menu's own _visible flag says nothing about its parents, so a menu under a hidden node
    // has to be ruled out here.
    for (const Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) return false;
    }
    _selectedItem = getItemForTouch(touch);
    if (_selectedItem == nullptr) return false;
    _state = State::TRACKING_TOUCH;
    _touchStartPoint = touchPoint(touch);
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    MenuItem* current = getItemForTouch(touch);
    if (current == _selectedItem) {
        // Coming back over the claimed item highlights it again. The isSelected() tests here and
        // below keep selected() and unselected() from being repeated on every move.
        if (_selectedItem != nullptr && !_selectedItem->isSelected()) _selectedItem->selected();
    } else if (_selectedItem != nullptr && _selectedItem->isSelected()) {
        _selectedItem->unselected();
    }
    // Giving up lasts for the rest of the touch: with _selectedItem null, onTouchEnded activates
    // nothing even if the finger returns. Both sides are squared to avoid a root: a move of (6, 8)
    // gives 36 + 64 = 100 and gives up, while (6, 7) gives 85 and keeps the item.
    if (!_swallowsTouchesMode && _selectedItem != nullptr &&
        !(touchPoint(touch).distanceSquared(_touchStartPoint) < kGiveUpDistanceSquared)) {
        if (_selectedItem->isSelected()) _selectedItem->unselected();
        _selectedItem = nullptr;
    }
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    // An item's callback may remove the menu.
    retain();
    if (_selectedItem != nullptr) {
        // Unselected before activation, so that when the callback removes the menu, onExit finds
        // the item no longer highlighted and does not unselect it again.
        if (_selectedItem->isSelected()) _selectedItem->unselected();
        if (getItemForTouch(touch) == _selectedItem) _selectedItem->activate();
    }
    // Set only after the callback, so a touch that begins while it runs is refused. The retain
    // above keeps this write valid if the callback dropped the menu.
    _state = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    // unselected() can run a script handler, so the menu holds itself until _state is written.
    retain();
    if (_selectedItem != nullptr && _selectedItem->isSelected()) _selectedItem->unselected();
    _state = State::WAITING;
    release();
}

// ---- alignment ----

void Menu::alignItemsVertically() {
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() {
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

// The same scheme from left to right: widths 30 and 50 with padding 5 total 85, so x starts at
// -42.5 and the items go to -27.5 and 17.5.
void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2.0f, 0));
        x += w + padding;
    }
}

// For counts {2, 1}, heights 20, 30 and 40 and a window 480 wide, the first pass gets row heights
// 30 and 40 and a total of -5 + 35 + 45 = 75, so y starts at 37. The first row steps by 480 / 3 =
// 160, putting its items at x -80 and 80; the single item of the second row steps by 240 and lands
// at 0.
void Menu::alignItemsInColumnsWithArray(const ValueVector& counts) {
    int height = -5;
    size_t row = 0;
    unsigned rowHeight = 0;
    unsigned columnsOccupied = 0;
    unsigned rowColumns = 0;
    for (Node* child : _children) {
        if (row >= counts.size()) break;
        rowColumns = countAt(counts, row);
        rowHeight = larger(rowHeight, child->getContentSize().height);
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            // The trip through float loses nothing, as larger() caps the value at 2^24 and a float
            // holds whole numbers up to there exactly.
            height += truncated(static_cast<float>(rowHeight)) + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const Size winSize = Director::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    rowColumns = 0;
    float w = 0;
    float x = 0;
    float y = static_cast<float>(height / 2);
    for (Node* child : _children) {
        if (rowColumns == 0) {
            // Items the counts do not reach stay where they are.
            if (row >= counts.size()) break;
            rowColumns = countAt(counts, row);
            w = winSize.width / static_cast<float>(rowColumns + 1);
            x = w;
        }
        rowHeight = larger(rowHeight, child->getContentSize().height);
        // Each item hangs from the row's top edge y by half its own height, so items with centred
        // anchors line up at the top.
        child->setPosition(Vec2(x - winSize.width / 2, y - child->getContentSize().height / 2));
        x += w;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + kColumnPadding);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// For counts {2} and items of 40 x 20 and 60 x 30, columnHeight runs -5, 20, 55, the column is 60
// wide and width is -10 + 70 = 60. So x starts at -30, and both items get x = -30 + 60 / 2 = 0.
void Menu::alignItemsInRowsWithArray(const ValueVector& counts) {
    std::vector<int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    int columnHeight = -5;
    size_t column = 0;
    unsigned columnWidth = 0;
    unsigned rowsOccupied = 0;
    unsigned columnRows = 0;
    for (Node* child : _children) {
        if (column >= counts.size()) break;
        columnRows = countAt(counts, column);
        columnWidth = larger(columnWidth, child->getContentSize().width);
        columnHeight += truncated(child->getContentSize().height + 5);
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            // Both vectors grow together, one entry per completed column, so the size test in the
            // second pass covers the two of them.
            columnWidths.push_back(truncated(static_cast<float>(columnWidth)));
            columnHeights.push_back(columnHeight);
            width += truncated(static_cast<float>(columnWidth)) + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const Size winSize = Director::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    columnRows = 0;
    float x = static_cast<float>(-(width / 2));
    float y = 0;
    for (Node* child : _children) {
        if (columnRows == 0) {
            // Items the counts do not reach (or a last column the items do not fill,
            // whose size the first pass never took) stay where they are.
            if (column >= counts.size() || column >= columnHeights.size()) break;
            columnRows = countAt(counts, column);
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = larger(columnWidth, child->getContentSize().width);
        child->setPosition(Vec2(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= child->getContentSize().height + 10;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += static_cast<float>(columnWidth + kRowPadding);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

}  // namespace stage
