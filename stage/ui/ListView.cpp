/*
 * Keeps the list's widget children in _items, in run order, alongside the inner container that
 * holds them as nodes. Operations that change items or spacing mostly just raise
 * _refreshViewDirty; the next doLayout then calls refreshView, which renumbers the items, rewrites
 * their layout parameters, sizes the inner container and asks it for a new pass. The container's
 * linear layout does the actual placing. Touches passed up from items set the selected index
 * before the selection callback runs.
 */
#include "stage/ui/ListView.h"

#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/Margin.h"

#include <algorithm>

namespace stage::ui {

namespace {

// Keeps a widget alive across a handler that may remove it.
class Retained {
public:
    // The pointer must not be null. The matching release runs on every way out of the scope, early
    // returns included.
    explicit Retained(Ref* ref) : _ref(ref) { _ref->retain(); }
    ~Retained() { _ref->release(); }
    // A copy would release a second time for a single retain.
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

private:
    Ref* _ref;
};

}  // namespace

ObjectFactory::TInfo ListView::__Type("ListView", &ListView::createInstance);

ListView* ListView::create() {
    auto* view = new ListView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ListView::createInstance() { return ListView::create(); }

ListView::ListView() { Widget::setTouchEnabled(true); }

ListView::~ListView() {
    _listViewEventListener = nullptr;
    _items.clear();
    // Balances the retain in setItemModel.
    if (_model) _model->release();
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    // Sets only the layout type; the direction read by remedyLayoutParameter and
    // updateInnerContainerSize stays as ScrollView leaves it.
    setLayoutType(Type::VERTICAL);
    return true;
}

// --- items

void ListView::setItemModel(Widget* model) {
    if (!model) return;
    // Retaining before releasing keeps the widget alive when the current model is set again and
    // the list holds its last reference.
    model->retain();
    if (_model) _model->release();
    _model = model;
}

void ListView::pushBackDefaultItem() {
    if (!_model) return;
    pushBackCustomItem(_model->clone());
}

void ListView::insertDefaultItem(ssize_t index) {
    // An index equal to the count is allowed and appends. The checks come before the clone, so a
    // refused call creates nothing.
    if (!_model || index < 0 || index > _items.size()) return;
    insertItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) return;
    // The item is not in _items yet, so its index is -1 and it gets the gap margin even when it
    // will be first; the refresh requested below sets that right.
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!item || index < 0 || index > _items.size()) return;
    insertItem(item, index);
}

void ListView::insertItem(Widget* item, ssize_t index) {
    // Recorded before remedyLayoutParameter runs, so that getIndex finds the real position and an
    // item inserted at 0 gets no leading gap. The item it displaces from the front gets its gap at
    // the next refresh.
    _items.insert(index, item);
    // Straight into the container: the list's own addChild would append it again.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getName());
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) return;
    removeChild(item, true);
    _refreshViewDirty = true;
}

// On an empty list the index is -1, which getItem turns into null, so nothing happens.
void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeAllItems() { removeAllChildren(); }

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

// --- settings

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction dir) {
    switch (dir) {
        case Direction::HORIZONTAL: setLayoutType(Type::HORIZONTAL); break;
        case Direction::VERTICAL: setLayoutType(Type::VERTICAL); break;
        // Returning before the base call keeps the layout type and the scroll direction in step.
        default: return;
    }
    ScrollView::setDirection(dir);
}

// --- layout

void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) return;
    const bool vertical = _direction == Direction::VERTICAL;
    if (!vertical && _direction != Direction::HORIZONTAL) return;

    // An existing linear parameter is edited in place, which replaces margins the caller had set
    // on it; a new one is attached only once it is filled in.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool existed = parameter != nullptr;
    if (!parameter) parameter = LinearLayoutParameter::create();

    // The gap sits before each item but the first: with a margin of 10, three items in a vertical
    // list get top margins 0, 10 and 10, matching the total in updateInnerContainerSize.
    if (getIndex(item) == 0) {
        parameter->setMargin(Margin::ZERO);
    } else if (vertical) {
        parameter->setMargin(Margin(0, _itemsMargin, 0, 0));
    } else {
        parameter->setMargin(Margin(_itemsMargin, 0, 0, 0));
    }

    using G = LinearLayoutParameter::LinearGravity;
    // A gravity meant for the other axis leaves the parameter's own gravity unchanged. With the
    // default CENTER_VERTICAL, a new parameter in a vertical list therefore keeps NONE and the
    // item is placed at the left.
    if (vertical) {
        switch (_gravity) {
            case Gravity::LEFT: parameter->setGravity(G::LEFT); break;
            case Gravity::RIGHT: parameter->setGravity(G::RIGHT); break;
            case Gravity::CENTER_HORIZONTAL: parameter->setGravity(G::CENTER_HORIZONTAL); break;
            default: break;
        }
    } else {
        switch (_gravity) {
            case Gravity::TOP: parameter->setGravity(G::TOP); break;
            case Gravity::BOTTOM: parameter->setGravity(G::BOTTOM); break;
            case Gravity::CENTER_VERTICAL: parameter->setGravity(G::CENTER_VERTICAL); break;
            default: break;
        }
    }
    if (!existed) item->setLayoutParameter(parameter);
}

void ListView::refreshView() {
    if (!_innerContainer) return;
    for (ssize_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        // An inserted item joins the container with the z-order it came with; numbering by index
        // makes the child order, which the linear managers follow, match _items.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
    // New margins or gravity need a fresh pass even when no child or size changed.
    _innerContainer->requestDoLayout();
}

void ListView::updateInnerContainerSize() {
    // There is one gap fewer than there are items, and the max keeps an empty list at 0 instead of
    // a negative gap. Three items 40 high with a margin of 10 give 2 * 10 + 120 = 140.
    const float gaps = _itemsMargin * static_cast<float>(std::max<ssize_t>(_items.size() - 1, 0));
    float run = gaps;
    switch (_direction) {
        case Direction::HORIZONTAL:
            for (Widget* item : _items) run += item->getContentSize().width;
            setInnerContainerSize(Size(run, _contentSize.height));
            break;
        case Direction::VERTICAL:
            for (Widget* item : _items) run += item->getContentSize().height;
            setInnerContainerSize(Size(_contentSize.width, run));
            break;
        default: break;
    }
}

void ListView::doLayout() {
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        // Cleared last, so a flag raised while refreshView runs does not cause a second refresh.
        _refreshViewDirty = false;
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The inner container takes its cross dimension from the list's own size, so a resize has to
    // size it again.
    _refreshViewDirty = true;
}

// --- children

void ListView::addChild(Node* child) { addChild(child, child->getLocalZOrder(), child->getName()); }

void ListView::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child->getName()); }

// This overload and the named one each record the widget themselves; the shorter overloads end in
// the named one. Children that are not widgets go to the scroll view but never become items. The
// refresh flag is not raised here, so pushBackCustomItem raises it itself.
void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.pushBack(widget);
}

void ListView::removeChild(Node* child, bool cleanup) {
    // Done before the base call, which may drop a reference to the child, since the cast needs a
    // live object.
    if (auto* widget = dynamic_cast<Widget*>(child)) _items.eraseObject(widget);
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

// --- selection

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The selection callback may remove the item, or the list, mid-handler.
    Retained holdList(this);
    Retained holdSender(sender);
    ScrollView::interceptTouchEvent(event, sender, touch);
    // Moves reach the scroll view but neither change the selection nor raise an event.
    if (event == TouchEventType::MOVED) return;

    // The sender may lie deep inside an item, so this climbs to the ancestor placed directly in
    // the inner container. If there is none, the previous index stays.
    for (Widget* widget = sender; widget; widget = dynamic_cast<Widget*>(widget->getParent())) {
        if (widget->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
    }
    // The index is already updated, so the callback can read it with getCurSelectedIndex().
    // Whatever gets here other than BEGAN is reported as an end, and only while the sender is
    // highlighted.
    if (sender->isHighlighted() && _listViewEventListener) {
        _listViewEventListener(this, event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                                    : EventType::ON_SELECTED_ITEM_END);
    }
}

// --- cloning

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) return;
    for (Widget* item : list->_items) {
        Widget* copy = item->clone();
        // Uses the margin and gravity this list has at the moment; the flag raised after the loop
        // has them applied again once the list is laid out.
        remedyLayoutParameter(copy);
        addChild(copy);
    }
    _refreshViewDirty = true;
}

void ListView::copySpecialProperties(Widget* widget) {
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) return;
    ScrollView::copySpecialProperties(widget);
    // The copy shares the same template widget and retains it too; the template is not cloned.
    setItemModel(list->_model);
    setItemsMargin(list->_itemsMargin);
    setGravity(list->_gravity);
    _listViewEventListener = list->_listViewEventListener;
}

}  // namespace stage::ui
