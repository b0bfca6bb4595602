// Hand-written functions of st.EventKeyboard that the table marks @manual.

#include "stage/foundation/EventKeyboard.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

// "new" takes the engine constructor's arguments: the key code and whether it is pressed.
int lua_stage_EventKeyboard_constructor(lua_State* L) {
    if (lua_gettop(L) - 1 != 2) return 0;
    lw::Int keyCode;
    lw::Bool pressed;
    if (!keyCode.read(L, 2) || !pressed.read(L, 3)) return 0;
    auto* event = lw::construct<stage::EventKeyboard>(static_cast<stage::EventKeyboard::KeyCode>(keyCode.get()),
                                                      pressed.get());
    if (!event) return 0;
    object_to_luaval(L, "st.EventKeyboard", event);
    return 1;
}
