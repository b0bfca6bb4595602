/*
 * Lets Lua scripts act as data source and delegate of table views and scroll views. Script methods
 * added to the two class tables create small adapter objects, attach them to a view, and store
 * script functions per view and event kind in ScriptHandlerMgr. When the view calls an adapter,
 * the adapter looks up the function for that view and kind, sends the event through the running
 * LuaEngine and turns any results into engine values, with zero or null when there is nothing to
 * ask. The adapters hold no state of their own here, so the slot map keeps them alive by view and
 * role.
 */
#include "stage/foundation/__Dictionary.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensionAdapters.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

extern "C" {
#include <lauxlib.h>
}

#include <cmath>
#include <map>
#include <utility>

namespace lw = stage::lua_words;
using stage::ScriptHandlerMgr;
using AdapterKind = ScriptHandlerMgr::HandlerType;
using stage::extension::ScrollView;
using stage::extension::TableView;
using stage::extension::TableViewCell;

namespace stage {

// ---- slots ----

namespace {

using AdapterSlotKey = std::pair<const Ref*, ExtensionAdapterSlots::Role>;

// Each value in the map carries one reference of its own, taken in keep and given back when the
// entry is replaced, erased or forgotten. The key pointer is compared only as an address and holds
// no reference to the view.
std::map<AdapterSlotKey, Ref*>& adapterSlots() {
    static std::map<AdapterSlotKey, Ref*> slots;
    return slots;
}

}  // namespace

// Puts the adapter in the slot of object and role, replacing the one there; a null adapter empties
// the slot. The new adapter is retained before the old one is released, so keeping the same
// adapter again cannot drop its count to zero in between.
void ExtensionAdapterSlots::keep(const Ref* object, Role role, Ref* adapter) {
    if (!object) return;
    if (adapter) adapter->retain();
    auto& slots = adapterSlots();
    auto found = slots.find({object, role});
    Ref* old = nullptr;
    if (found != slots.end()) {
        old = found->second;
        if (adapter) found->second = adapter;
        else slots.erase(found);
    } else if (adapter) {
        slots.emplace(AdapterSlotKey{object, role}, adapter);
    }
    // Released last, once the map no longer names it, because a destructor that runs here may use
    // the slots itself.
    if (old) old->release();
}

// The returned pointer is borrowed: no reference is added, so it is good only while the slot keeps
// it.
Ref* ExtensionAdapterSlots::held(const Ref* object, Role role) {
    auto& slots = adapterSlots();
    auto found = slots.find({object, role});
    return found != slots.end() ? found->second : nullptr;
}

// Empties all slots of one object. Keys sort by object first and role second, so its entries lie
// side by side; starting at TableDataSource finds them all only as long as that is the lowest Role
// value.
void ExtensionAdapterSlots::forget(const Ref* object) {
    auto& slots = adapterSlots();
    if (slots.empty()) return;
    auto it = slots.lower_bound({object, Role::TableDataSource});
    std::vector<Ref*> released;
    while (it != slots.end() && it->first.first == object) {
        released.push_back(it->second);
        it = slots.erase(it);
    }
    // Released after the map is consistent: an adapter's destructor may reach it again.
    for (Ref* adapter : released) adapter->release();
}

// ---- the data source ----

namespace {

// Handler id 0 means that no function is registered; a null view has none either.
bool viewHasHandler(void* view, AdapterKind kind) {
    return view && ScriptHandlerMgr::getInstance()->getObjectHandler(view, kind) != 0;
}

LuaEngine* adapterEngine() { return luaRunningEngine(); }

// A script's size or count as a number: anything that is not a number, NaN and the
// infinities read as 0.
double adapterNumber(lua_State* L, int lo) {
    // The exact type is tested because lua_tonumber would also convert numeric text: the string
    // "12" reads as 0 here, the number 12 as 12.
    if (lua_type(L, lo) != LUA_TNUMBER) return 0.0;
    const double value = lua_tonumber(L, lo);
    return std::isfinite(value) ? value : 0.0;
}

// Reads a width or height that is finite and not negative: -5 gives 0. The second finite test is
// needed after narrowing, since 1e300 is a finite double but too large for a float.
float adapterExtent(lua_State* L, int lo) {
    const double value = adapterNumber(L, lo);
    if (!(value > 0.0)) return 0.0f;
    const float narrow = static_cast<float>(value);
    return std::isfinite(narrow) ? narrow : 0.0f;
}

}  // namespace

// Without a table, an engine or a registered function the size is zero, and it stays zero when the
// result callback does not run. The record points at the local idx, so it is valid only during the
// call.
Size LUA_TableViewDataSource::tableCellSizeForIndex(TableView* table, ssize_t idx) {
    LuaEngine* engine = adapterEngine();
    if (!table || !engine || !viewHasHandler(table, AdapterKind::TABLE_CELL_SIZE_FOR_INDEX)) return Size::ZERO;
    float width = 0.0f, height = 0.0f;
    TableViewEventData record{&idx};
    BasicScriptData data(table, &record);
    engine->handleEvent(AdapterKind::TABLE_CELL_SIZE_FOR_INDEX, &data, 2, [&](lua_State* L, int) {
        // The top value is the width and the one beneath it the height. With results lying in
        // return order, a script returning 30, 200 gives Size(200, 30). Both values are popped,
        // matching the 2 results asked for.
        width = adapterExtent(L, -1);
        lua_pop(L, 1);
        height = adapterExtent(L, -1);
        lua_pop(L, 1);
    });
    return Size(width, height);
}

TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(TableView* table, ssize_t idx) {
    LuaEngine* engine = adapterEngine();
    if (!table || !engine || !viewHasHandler(table, AdapterKind::TABLE_CELL_AT_INDEX)) return nullptr;
    TableViewCell* cell = nullptr;
    TableViewEventData record{&idx};
    BasicScriptData data(table, &record);
    engine->handleEvent(AdapterKind::TABLE_CELL_AT_INDEX, &data, 1, [&](lua_State* L, int) {
        // Anything but a live cell is no cell.
        TableViewCell* returned = nullptr;
        // The type test turns nil and other plain values away before the conversion is tried. The
        // index is passed as an absolute one, which stays valid even if values are pushed above
        // it.
        if (lua_type(L, -1) == LUA_TUSERDATA && luaval_to_object(L, lua_gettop(L), "st.TableViewCell", &returned))
            cell = returned;
        lua_pop(L, 1);
    });
    return cell;
}

ssize_t LUA_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
    LuaEngine* engine = adapterEngine();
    if (!table || !engine || !viewHasHandler(table, AdapterKind::TABLE_NUMBER_OF_CELLS)) return 0;
    ssize_t count = 0;
    TableViewEventData record{nullptr};
    BasicScriptData data(table, &record);
    engine->handleEvent(AdapterKind::TABLE_NUMBER_OF_CELLS, &data, 1, [&](lua_State* L, int) {
        const double value = std::trunc(adapterNumber(L, -1));
        // The limit is applied before the cast, as converting a double outside the range of
        // ssize_t is undefined. A result of 3.9 counts as 3, 0.5 and -2 as 0, and anything above
        // kMaxCells as kMaxCells.
        if (value > 0.0) count = value > static_cast<double>(kMaxCells) ? kMaxCells : static_cast<ssize_t>(value);
        lua_pop(L, 1);
    });
    return count;
}

// ---- the delegates ----

namespace {

// Sends an event that carries no cell index, hence the null in the record, and asks for no
// results.
void notifyView(ScrollView* view, AdapterKind kind) {
    LuaEngine* engine = adapterEngine();
    if (!engine || !viewHasHandler(view, kind)) return;
    TableViewEventData record{nullptr};
    BasicScriptData data(view, &record);
    engine->handleEvent(kind, &data);
}

void notifyCell(TableView* table, TableViewCell* cell, AdapterKind kind) {
    LuaEngine* engine = adapterEngine();
    if (!cell || !engine || !viewHasHandler(table, kind)) return;
    // Cell events carry the address of a cell pointer as their record, not a TableViewEventData as
    // the other table events do; the two forms must stay matched to their kinds.
    TableViewCell* value = cell;
    BasicScriptData data(table, &value);
    engine->handleEvent(kind, &data);
}

// A scroll view's script delegate calls its function with one empty string.
void notifyPlainScrollView(ScrollView* view, AdapterKind kind) {
    LuaEngine* engine = adapterEngine();
    if (!engine || !view) return;
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(view, kind);
    if (!handler) return;
    // Here the handler id itself travels in the event, so the function is looked up before
    // sending, unlike in notifyView, which passes the view.
    CommonScriptData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

}  // namespace

void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view) { notifyView(view, AdapterKind::SCROLL_VIEW_SCROLL); }
void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view) { notifyView(view, AdapterKind::SCROLL_VIEW_ZOOM); }
void LUA_TableViewDelegate::tableCellTouched(TableView* table, TableViewCell* cell) {
    notifyCell(table, cell, AdapterKind::TABLE_CELL_TOUCHED);
}
void LUA_TableViewDelegate::tableCellHighlight(TableView* table, TableViewCell* cell) {
    notifyCell(table, cell, AdapterKind::TABLE_CELL_HIGHLIGHT);
}
void LUA_TableViewDelegate::tableCellUnhighlight(TableView* table, TableViewCell* cell) {
    notifyCell(table, cell, AdapterKind::TABLE_CELL_UNHIGHLIGHT);
}
void LUA_TableViewDelegate::tableCellWillRecycle(TableView* table, TableViewCell* cell) {
    notifyCell(table, cell, AdapterKind::TABLE_CELL_WILL_RECYCLE);
}

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view) {
    notifyPlainScrollView(view, AdapterKind::SCROLL_VIEW_SCROLL);
}
void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view) {
    notifyPlainScrollView(view, AdapterKind::SCROLL_VIEW_ZOOM);
}

}  // namespace stage

// ---- script methods ----

namespace {

using stage::ExtensionAdapterSlots;
using AdapterRole = ExtensionAdapterSlots::Role;

// Raises a script error for a wrong self. luaL_error does not return, so callers can use the view
// without a null test.
template <class T>
T* adapterSelf(lua_State* L, const char* type, const char* method) {
    T* view = lw::self<T>(L, type);
    if (!view) luaL_error(L, "%s.%s: argument 1 is not a live %s", type, method, type);
    return view;
}

// The view's dictionary user object, made when it has none. A user object of another
// class belongs to the script: it is left alone (the slots keep the adapters).
stage::__Dictionary* adapterDictionary(TableView* view) {
    stage::Ref* user = view->getUserObject();
    if (!user) {
        auto* dict = stage::__Dictionary::create();
        view->setUserObject(dict);
        return dict;
    }
    // Null when the user object is not a dictionary; keepTableAdapter then relies on the slot
    // alone.
    return dynamic_cast<stage::__Dictionary*>(user);
}

// Stores a new adapter of the table view under key and role, and returns it (owned by the
// slot and the dictionary).
template <class Adapter>
Adapter* keepTableAdapter(TableView* view, const char* key, AdapterRole role) {
    // The adapter starts with the reference of new, gains one from the slot, and gives the first
    // back at the end. Storing it may destroy the adapter it replaces, so callers hand the result
    // to the view straight away.
    auto* adapter = new Adapter();
    ExtensionAdapterSlots::keep(view, role, adapter);
    if (stage::__Dictionary* dict = adapterDictionary(view)) dict->setObject(adapter, key);
    adapter->release();
    return adapter;
}

int tableViewCreate(lua_State* L) {
    // The count includes the class table: 2 means create(size), 3 means create(size, container). A
    // size that does not convert becomes zero, and a container that is not a node becomes null.
    const int argc = lua_gettop(L);
    if (!lua_istable(L, 1)) return luaL_error(L, "st.TableView.create: argument 1 is not the class table");
    if (argc != 2 && argc != 3) return 0;
    auto* source = new stage::LUA_TableViewDataSource();
    stage::Size size;
    if (!luaval_to_size(L, 2, &size)) size = stage::Size::ZERO;
    TableView* view = nullptr;
    if (argc == 2) {
        view = TableView::create(source, size);
    } else {
        stage::Node* container = nullptr;
        if (!luaval_to_object(L, 3, "st.Node", &container)) container = nullptr;
        view = TableView::create(source, size, container);
    }
    if (!view) {
        source->release();
        return 0;
    }
    // The script has not received the view yet and so has had no chance to register functions on
    // it; what the source is asked during this reload gets the zero defaults.
    view->reloadData();
    ExtensionAdapterSlots::keep(view, AdapterRole::TableDataSource, source);
    auto* dict = stage::__Dictionary::create();
    dict->setObject(source, "TableViewDataSource");
    view->setUserObject(dict);
    source->release();
    object_to_luaval(L, "st.TableView", view);
    return 1;
}

int tableViewSetDataSource(lua_State* L) {
    auto* view = adapterSelf<TableView>(L, "st.TableView", "setDataSource");
    if (lua_gettop(L) != 1) return 0;
    view->setDataSource(
        keepTableAdapter<stage::LUA_TableViewDataSource>(view, "TableViewDataSource", AdapterRole::TableDataSource));
    return 0;
}

int tableViewSetDelegate(lua_State* L) {
    auto* view = adapterSelf<TableView>(L, "st.TableView", "setDelegate");
    if (lua_gettop(L) != 1) return 0;
    view->setDelegate(
        keepTableAdapter<stage::LUA_TableViewDelegate>(view, "TableViewDelegate", AdapterRole::TableDelegate));
    return 0;
}

int scrollViewSetDelegate(lua_State* L) {
    auto* view = adapterSelf<ScrollView>(L, "st.ScrollView", "setDelegate");
    if (lua_gettop(L) != 1) return 0;
    auto* delegate = new stage::LuaScrollViewDelegate();
    ExtensionAdapterSlots::keep(view, AdapterRole::ScrollDelegate, delegate);
    // This replaces whatever user object the view had, where the table view methods keep an
    // existing one.
    view->setUserObject(delegate);
    view->setDelegate(delegate);
    delegate->release();
    return 0;
}

// Expects self, the function and a number for the event kind. Registering and unregistering map
// that number from the same base kind, so a script passes the same number to both.
int viewRegisterScriptHandler(lua_State* L, ScrollView* view) {
    if (lua_gettop(L) != 3) return 0;
    const int handler = stage::luaTakeFunction(L, 2);
    const int k = stage::luaReadInt(L, 3);
    ScriptHandlerMgr::getInstance()->addObjectHandler(
        view, handler, stage::handlerKindAfter(AdapterKind::SCROLL_VIEW_SCROLL, k));
    return 0;
}

int viewUnregisterScriptHandler(lua_State* L, ScrollView* view) {
    if (lua_gettop(L) != 2) return 0;
    const int k = stage::luaReadInt(L, 2);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(
        view, stage::handlerKindAfter(AdapterKind::SCROLL_VIEW_SCROLL, k));
    return 0;
}

int tableViewRegisterScriptHandler(lua_State* L) {
    return viewRegisterScriptHandler(L, adapterSelf<TableView>(L, "st.TableView", "registerScriptHandler"));
}
int tableViewUnregisterScriptHandler(lua_State* L) {
    return viewUnregisterScriptHandler(L, adapterSelf<TableView>(L, "st.TableView", "unregisterScriptHandler"));
}
int scrollViewRegisterScriptHandler(lua_State* L) {
    return viewRegisterScriptHandler(L, adapterSelf<ScrollView>(L, "st.ScrollView", "registerScriptHandler"));
}
int scrollViewUnregisterScriptHandler(lua_State* L) {
    return viewUnregisterScriptHandler(L, adapterSelf<ScrollView>(L, "st.ScrollView", "unregisterScriptHandler"));
}

const luaL_Reg kScrollViewAdapterMethods[] = {
    {"setDelegate", scrollViewSetDelegate},
    {"registerScriptHandler", scrollViewRegisterScriptHandler},
    {"unregisterScriptHandler", scrollViewUnregisterScriptHandler},
    {nullptr, nullptr},
};

// setDelegate has its own entry here because a table view needs the adapter that also forwards
// cell events.
const luaL_Reg kTableViewAdapterMethods[] = {
    {"setDelegate", tableViewSetDelegate},
    {"setDataSource", tableViewSetDataSource},
    {"create", tableViewCreate},
    {"registerScriptHandler", tableViewRegisterScriptHandler},
    {"unregisterScriptHandler", tableViewUnregisterScriptHandler},
    {nullptr, nullptr},
};

}  // namespace

// Adds the methods to the class table stored in the registry under the type name, replacing
// entries of the same name. When there is no such table nothing is added and no error is raised,
// so the type has to be registered first.
void stage::addExtensionMethods(lua_State* L, const char* type, const luaL_Reg* methods) {
    lua_pushstring(L, type);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* m = methods; m->name; ++m) {
            lua_pushstring(L, m->name);
            lua_pushcfunction(L, m->func);
            // The raw set writes into the table itself, without running a __newindex metamethod it
            // may have.
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

void register_table_view_adapter_methods(lua_State* L) {
    stage::addExtensionMethods(L, "st.ScrollView", kScrollViewAdapterMethods);
    stage::addExtensionMethods(L, "st.TableView", kTableViewAdapterMethods);
}
