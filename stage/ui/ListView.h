#pragma once

#include "stage/foundation/Vector.h"
#include "stage/ui/ScrollView.h"

#include <functional>
#include <string>

namespace stage::ui {

// A scroll view whose widget children are items in one vertical or horizontal run, laid
// out by the inner container's linear layout. Each item gets a linear layout parameter
// with the list's gravity and the gap before it; the inner container is sized to the run.
// Reports which item a touch selected.
//
// Insertions with an index outside 0..count and removals or lookups outside the items
// change nothing.
class ListView : public ScrollView {
public:
    enum class Gravity { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();

    ListView();
    ~ListView() override;

    bool init() override;
    std::string getDescription() const override { return "ListView"; }

    // The template the default-item operations clone; null is ignored. Retained.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    // Empties the list; the inner container keeps its size until the next refresh request.
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 for null or an absent widget.
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // Vertical and horizontal only; the others are ignored.
    void setDirection(Direction dir) override;

    void requestRefreshView() { _refreshViewDirty = true; }
    // Orders the items, gives them their layout parameters and sizes the inner container.
    void refreshView();
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // The selection callback; the callback may remove the item it names.
    void addEventListener(const ccListViewCallback& callback) { _listViewEventListener = callback; }
    using ScrollView::addEventListener;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void doLayout() override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    static ObjectFactory::TInfo __Type;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // Gives `item` a linear parameter with the gap margin and the list's gravity. An item
    // whose current parameter is not linear is treated as having none.
    void remedyLayoutParameter(Widget* item);
    void updateInnerContainerSize();
    void insertItem(Widget* item, ssize_t index);

    Widget* _model = nullptr;  // retained
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0;
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ccListViewCallback _listViewEventListener;
};

}  // namespace stage::ui
