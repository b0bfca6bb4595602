// Hand-written functions of st.EventDispatcher that the table marks @manual.

#include "stage/foundation/EventListenerCustom.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

// (name, function): the function is counted, not read. The engine wraps an empty callback
// in a custom listener that is not available, so it does not add it, and returns it all
// the same: the script gets a listener that never hears an event. Scripts listen through
// the listener that "create" of st.EventListenerCustom makes.
int lua_stage_EventDispatcher_addCustomEventListener(lua_State* L) {
    auto* self = lw::self<stage::EventDispatcher>(L, "st.EventDispatcher");
    if (!self || lua_gettop(L) - 1 != 2) return 0;
    lw::String name;
    if (!name.read(L, 2)) return 0;
    object_to_luaval(L, "st.EventListenerCustom", self->addCustomEventListener(name.get(), nullptr));
    return 1;
}
