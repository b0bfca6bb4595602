/*
 * Lets Lua functions receive widget and video player events, and adds a few table- or multi-result
 * methods to the same script types. The registration functions at the end attach method tables to
 * script type names. A listener method goes through installUiListener, which checks the argument
 * count, wraps the Lua function through uiListener and hands the resulting callback to the engine.
 * When an event fires, that callback passes the held function's id to handleUIEvent, which runs it
 * on the running engine's Lua stack. The margin and tile methods skip this path and read or push
 * Lua values directly.
 */
#include "stage/scripting/lua-bindings/manual/LuaUiListeners.h"

#include "stage/scripting/lua-bindings/manual/LuaHeldFunction.h"
#include "stage/scripting/lua-bindings/manual/LuaTileMapGuards.h"
#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/ui/CheckBox.h"
#include "stage/ui/LayoutParameter.h"
#include "stage/ui/ListView.h"
#include "stage/ui/PageView.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/Slider.h"
#include "stage/ui/TextField.h"
#include "stage/ui/VideoPlayer.h"
#include "stage/ui/Widget.h"

#include <cstdint>

namespace stage {

// Arguments are pushed in call order, sender first, and the 2 given to executeFunctionByHandler
// must match the number of pushes. Without a running engine or its stack the event is dropped. The
// closing clean runs after the call, so nothing from one event stays for the next.
void handleUIEvent(int handler, Ref* sender, int eventType) {
    LuaEngine* engine = luaRunningEngine();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) return;
    stack->pushObject(sender, "st.Ref");
    stack->pushInt(eventType);
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

}  // namespace stage

namespace {

using stage::LuaHeldFunction;

// The engine callback around a script function: (sender, event) as (object, number).
// The held id is copied out first, so that a listener that replaces itself (destroying
// this very callback) finishes its call.
template <class Event>
std::function<void(stage::Ref*, Event)> uiListener(lua_State* L) {
    // Index 2 is the first argument after self. The shared pointer gives every copy of the
    // std::function the same held function, so copying the callback doesn't take the Lua function
    // again.
    std::shared_ptr<LuaHeldFunction> held = LuaHeldFunction::take(L, 2);
    return [held](stage::Ref* sender, Event event) {
        // This local owner outlives the closure's own capture: if the script replaces the listener
        // during the call, the closure may be destroyed, but the held function stays until this
        // call returns.
        std::shared_ptr<LuaHeldFunction> keep = held;
        // The event enum crosses to Lua as its plain integer value. Nothing is called once the
        // held function reports no stack.
        if (keep->stack()) stage::handleUIEvent(keep->id(), sender, static_cast<int>(event));
    };
}

// A listener method: self of T under type, exactly one function after it, handed to the
// engine by install.
template <class T, class Event, class Install>
int installUiListener(lua_State* L, const char* type, const char* method, Install install) {
    T* self = stage::luaMethodSelf<T>(L, type, method);
    // The count includes self, so 2 means self plus one argument. Any other count returns without
    // results and leaves the installed listener as it was.
    if (lua_gettop(L) != 2) return 0;
    // The wrapper is built before install runs, so the function is already held when the engine
    // receives the callback.
    install(self, uiListener<Event>(L));
    return 0;
}

// This and the listener methods below differ only in widget class, event enum, script type name
// and callback type. The class and the type name must describe the same type, since self is
// fetched as that class under that name.
int widgetAddTouchEventListener(lua_State* L) {
    using W = stage::ui::Widget;
    return installUiListener<W, W::TouchEventType>(L, "stui.Widget", "addTouchEventListener",
                                                   [](W* w, W::ccWidgetTouchCallback c) { w->addTouchEventListener(c); });
}

int checkBoxAddEventListener(lua_State* L) {
    using W = stage::ui::CheckBox;
    return installUiListener<W, W::EventType>(L, "stui.CheckBox", "addEventListener",
                                              [](W* w, W::ccCheckBoxCallback c) { w->addEventListener(c); });
}

int sliderAddEventListener(lua_State* L) {
    using W = stage::ui::Slider;
    return installUiListener<W, W::EventType>(L, "stui.Slider", "addEventListener",
                                              [](W* w, W::ccSliderCallback c) { w->addEventListener(c); });
}

int textFieldAddEventListener(lua_State* L) {
    using W = stage::ui::TextField;
    return installUiListener<W, W::EventType>(L, "stui.TextField", "addEventListener",
                                              [](W* w, W::ccTextFieldCallback c) { w->addEventListener(c); });
}

int pageViewAddEventListener(lua_State* L) {
    using W = stage::ui::PageView;
    return installUiListener<W, W::EventType>(L, "stui.PageView", "addEventListener",
                                              [](W* w, W::ccPageViewCallback c) { w->addEventListener(c); });
}

int scrollViewAddEventListener(lua_State* L) {
    using W = stage::ui::ScrollView;
    return installUiListener<W, W::EventType>(L, "stui.ScrollView", "addEventListener",
                                              [](W* w, W::ccScrollViewCallback c) { w->addEventListener(c); });
}

int listViewAddEventListener(lua_State* L) {
    using W = stage::ui::ListView;
    return installUiListener<W, W::EventType>(L, "stui.ListView", "addEventListener",
                                              [](W* w, W::ccListViewCallback c) { w->addEventListener(c); });
}

int listViewAddScrollViewEventListener(lua_State* L) {
    using W = stage::ui::ListView;
    using S = stage::ui::ScrollView;
    // The event type and callback are ScrollView's while self stays a ListView. The qualified call
    // S::addEventListener selects the base class's method, so this listener is installed
    // separately from the one set by listViewAddEventListener.
    return installUiListener<W, S::EventType>(L, "stui.ListView", "addScrollViewEventListener",
                                              [](W* w, S::ccScrollViewCallback c) { w->S::addEventListener(c); });
}

int videoPlayerAddEventListener(lua_State* L) {
    using W = stage::experimental::ui::VideoPlayer;
    return installUiListener<W, W::EventType>(L, "stexp.VideoPlayer", "addEventListener",
                                              [](W* w, W::ccVideoPlayerCallback c) { w->addEventListener(c); });
}

// Both margin methods index their sides by this order, which must also match the argument order of
// the Margin constructor: left, top, right, bottom.
const char* const kMarginKeys[4] = {"left", "top", "right", "bottom"};

int layoutParameterSetMargin(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::ui::LayoutParameter>(L, "stui.LayoutParameter", "setMargin");
    if (lua_gettop(L) != 2) return 0;
    float sides[4] = {0, 0, 0, 0};
    // Each pass pushes a key, lua_gettable replaces it with the value, and the pop restores the
    // stack, so the table stays at index 2. All four sides are read before setMargin, so a Lua
    // error raised on, say, "right" leaves the old margin in place.
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, kMarginKeys[i]);
        lua_gettable(L, 2);  // ordinary indexing: metamethods and its errors included
        sides[i] = stage::luaReadFloat(L, -1);
        lua_pop(L, 1);
    }
    self->setMargin(stage::ui::Margin(sides[0], sides[1], sides[2], sides[3]));
    return 0;
}

int layoutParameterGetMargin(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::ui::LayoutParameter>(L, "stui.LayoutParameter", "getMargin");
    if (lua_gettop(L) != 1) return 0;
    const stage::ui::Margin& margin = self->getMargin();
    const float sides[4] = {margin.left, margin.top, margin.right, margin.bottom};
    // The table is sized for four named fields and no array part. In the loop the key and value
    // lie above it, which puts the table at -3 for lua_rawset; that call pops both, leaving only
    // the table to return.
    lua_createtable(L, 0, 4);
    for (int i = 0; i < 4; ++i) {
        lua_pushstring(L, kMarginKeys[i]);
        lua_pushnumber(L, sides[i]);
        lua_rawset(L, -3);
    }
    return 1;
}

// (position[, flags placeholder]): gid and flag bits; 0, 0 for a cell outside the layer.
int fastLayerGetTileGIDAt(lua_State* L) {
    auto* self = stage::luaMethodSelf<stage::experimental::TMXLayer>(L, "stexp.TMXLayer", "getTileGIDAt");
    const int count = lua_gettop(L);
    // Self is counted, so 2 is a position alone and 3 is a position with the placeholder.
    if (count != 2 && count != 3) return 0;
    stage::Vec2 cell;
    int placeholder = 0;
    if (!luaval_to_vec2(L, 2, &cell)) return 0;
    // The placeholder's value is never used; it only has to convert to an integer. Its presence
    // asks for the flags.
    if (count == 3 && !luaval_to_int32(L, 3, &placeholder)) return 0;
    uint32_t gid = 0;
    stage::TMXTileFlags flags = static_cast<stage::TMXTileFlags>(0);
    // The engine is queried only for a cell inside the grid of a layer that holds tile data. In a
    // layer 10 wide, column 10 fails the x < width test and both results stay 0. Without the
    // placeholder a null pointer is passed, so the second result is 0 even for a valid cell.
    if (stage::lua_words::cellOfLayer(self, cell)) gid = self->getTileGIDAt(cell, count == 3 ? &flags : nullptr);
    lua_pushnumber(L, gid);
    // Going through int32_t makes a value with the top bit set negative: 0x80000000 is pushed as
    // -2147483648, not 2147483648.
    lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(flags)));
    return 2;
}

}  // namespace

// Each method array ends with a null pair, which marks its end; a new entry must go before it. A
// null state registers nothing.
int register_all_stage_ui_manual(lua_State* L) {
    if (!L) return 0;
    const luaL_Reg widget[] = {{"addTouchEventListener", widgetAddTouchEventListener}, {nullptr, nullptr}};
    const luaL_Reg checkBox[] = {{"addEventListener", checkBoxAddEventListener}, {nullptr, nullptr}};
    const luaL_Reg slider[] = {{"addEventListener", sliderAddEventListener}, {nullptr, nullptr}};
    const luaL_Reg textField[] = {{"addEventListener", textFieldAddEventListener}, {nullptr, nullptr}};
    const luaL_Reg pageView[] = {{"addEventListener", pageViewAddEventListener}, {nullptr, nullptr}};
    const luaL_Reg scrollView[] = {{"addEventListener", scrollViewAddEventListener}, {nullptr, nullptr}};
    const luaL_Reg listView[] = {{"addEventListener", listViewAddEventListener},
                                 {"addScrollViewEventListener", listViewAddScrollViewEventListener},
                                 {nullptr, nullptr}};
    const luaL_Reg layoutParameter[] = {
        {"setMargin", layoutParameterSetMargin}, {"getMargin", layoutParameterGetMargin}, {nullptr, nullptr}};
    stage::luaAddMethods(L, "stui.Widget", widget);
    stage::luaAddMethods(L, "stui.CheckBox", checkBox);
    stage::luaAddMethods(L, "stui.Slider", slider);
    stage::luaAddMethods(L, "stui.TextField", textField);
    stage::luaAddMethods(L, "stui.PageView", pageView);
    stage::luaAddMethods(L, "stui.ScrollView", scrollView);
    stage::luaAddMethods(L, "stui.ListView", listView);
    stage::luaAddMethods(L, "stui.LayoutParameter", layoutParameter);
    return 0;
}

int register_all_stage_experimental_manual(lua_State* L) {
    if (!L) return 0;
    const luaL_Reg layer[] = {{"getTileGIDAt", fastLayerGetTileGIDAt}, {nullptr, nullptr}};
    stage::luaAddMethods(L, "stexp.TMXLayer", layer);
    return 0;
}

int register_all_stage_experimental_video_manual(lua_State* L) {
    if (!L) return 0;
    const luaL_Reg player[] = {{"addEventListener", videoPlayerAddEventListener}, {nullptr, nullptr}};
    stage::luaAddMethods(L, "stexp.VideoPlayer", player);
    return 0;
}
