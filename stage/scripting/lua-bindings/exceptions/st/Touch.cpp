// Hand-written functions of st.Touch that the table marks @manual.

#include "stage/foundation/Touch.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

// (id, x, y): all three are converted; only when all three convert is the touch moved.
int lua_stage_Touch_setTouchInfo(lua_State* L) {
    auto* self = lw::self<stage::Touch>(L, "st.Touch");
    if (!self || lua_gettop(L) - 1 != 3) return 0;
    lw::Int id;
    lw::Number x, y;
    const bool idRead = id.read(L, 2);
    const bool xRead = x.read(L, 3);
    const bool yRead = y.read(L, 4);
    if (idRead && xRead && yRead) self->setTouchInfo(id.get(), static_cast<float>(x.get()), static_cast<float>(y.get()));
    return 0;
}
