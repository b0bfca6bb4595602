#pragma once

// The adapter objects that turn the extension views' and the asset updater's questions
// and notifications into calls of script functions, and the slots that keep them alive.
//
// The views and the updater point at their adapters without retaining them. Scripts also
// see the adapters through the object's user object, but a script may replace that at
// any time; so each adapter is also retained in a slot keyed by its object, released only
// when the object is destroyed.

#include "stage/extension/AssetsManager.h"
#include "stage/extension/TableView.h"
#include "stage/foundation/Ref.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <climits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace stage {

class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(extension::TableView* table, ssize_t idx) override;
    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(extension::TableView* table) override;

    // The largest cell count a script may give.
    static constexpr ssize_t kMaxCells = 1000000;
};

class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate {
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
    void tableCellTouched(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellHighlight(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellUnhighlight(extension::TableView* table, extension::TableViewCell* cell) override;
    void tableCellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override;
};

class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
};

class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    // Its handlers are keyed by the delegate itself: they go with it.
    ~LuaAssetsManagerDelegateProtocol() override;
    void onProgress(int percent) override;
    void onSuccess() override;
    void onError(extension::AssetsManager::ErrorCode code) override;
};

// One retained adapter per (object, role). Main thread only.
class ExtensionAdapterSlots {
public:
    enum class Role { TableDataSource, TableDelegate, ScrollDelegate, AssetsDelegate };

    // Retains adapter under the object's role, releasing the one held before.
    static void keep(const Ref* object, Role role, Ref* adapter);
    // The adapter held under the role, or null.
    static Ref* held(const Ref* object, Role role);
    // Releases every adapter of the object (called when the object is destroyed).
    static void forget(const Ref* object);
};

// The handler kind offset places after first (a script's number; saturating, never
// overflowing).
inline ScriptHandlerMgr::HandlerType handlerKindAfter(ScriptHandlerMgr::HandlerType first, int offset) {
    const long long kind = static_cast<long long>(static_cast<int>(first)) + offset;
    const long long clamped = kind > INT_MAX ? INT_MAX : kind < INT_MIN ? INT_MIN : kind;
    return static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(clamped));
}

// Adds the methods to the class table registered under type, when there is one.
void addExtensionMethods(lua_State* L, const char* type, const luaL_Reg* methods);

// Registers the function at functionIndex on the control under kind 7 + bit for every bit
// 0 to 8 of mask, each kind with a function id of its own.
void registerControlHandlers(lua_State* L, int functionIndex, void* control, int mask);

}  // namespace stage

// Adds the scroll and table view methods to "st.ScrollView" and "st.TableView" (when the
// tables exist).
void register_table_view_adapter_methods(lua_State* L);
