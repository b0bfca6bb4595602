// Hand-written functions of st.Scene that the table marks @manual.

#include "stage/scene/Scene.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

// The world is no reference-counted object: a plain push under "st.PhysicsWorld", which
// the physics module registers; nil without a world or while no module registers it.
int lua_stage_Scene_getPhysicsWorld(lua_State* L) {
    auto* self = lw::self<stage::Scene>(L, "st.Scene");
    if (!self || lua_gettop(L) - 1 != 0) return 0;
    tolua_pushusertype_internal(L, self->getPhysicsWorld(), "st.PhysicsWorld", 0);
    return 1;
}
