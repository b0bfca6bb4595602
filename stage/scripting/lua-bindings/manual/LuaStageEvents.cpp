// Hand-written wrappers of the event, dispatcher and touch script types.
#include "stage/scripting/lua-bindings/manual/LuaStageHandWritten.h"

#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaStageSelf.h"

using namespace stage;

int lua_stage_Touch_setTouchInfo(lua_State* L) {
    auto* self = luaLiveSelf<Touch>(L, "st.Touch");
    if (!self || luaArgumentCount(L) != 3) return 0;
    int id = 0;
    double x = 0, y = 0;
    // All three are tried, as the table words would be.
    const bool idOk = luaval_to_int32(L, 2, &id);
    const bool xOk = luaval_to_number(L, 3, &x);
    const bool yOk = luaval_to_number(L, 4, &y);
    if (!(idOk && xOk && yOk)) return 0;
    self->setTouchInfo(id, static_cast<float>(x), static_cast<float>(y));
    return 0;
}

int lua_stage_EventDispatcher_addCustomEventListener(lua_State* L) {
    auto* self = luaLiveSelf<EventDispatcher>(L, "st.EventDispatcher");
    if (!self || luaArgumentCount(L) != 2) return 0;
    std::string name;
    if (!luaval_to_std_string(L, 2, &name)) return 0;
    // Argument 3 (the script function) is not read: scripts listen through the custom
    // listener that the hand-written "create" of st.EventListenerCustom makes.
    EventListenerCustom* listener = self->addCustomEventListener(name, nullptr);
    luaPushObject(L, listener, "st.EventListenerCustom");
    return 1;
}

int lua_stage_EventKeyboard_constructor(lua_State* L) {
    if (luaArgumentCount(L) != 2) return 0;
    int keyCode = 0;
    bool pressed = false;
    if (!luaval_to_int32(L, 2, &keyCode) || !luaval_to_boolean(L, 3, &pressed)) return 0;
    auto* event = new (std::nothrow) EventKeyboard(static_cast<EventKeyboard::KeyCode>(keyCode), pressed);
    if (!event) return 0;
    event->autorelease();
    toluafix_pushusertype_stobject(L, static_cast<int>(event->_ID), &event->_luaID, event, "st.EventKeyboard");
    return 1;
}

