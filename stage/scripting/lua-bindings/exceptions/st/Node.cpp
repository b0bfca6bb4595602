// Hand-written functions of st.Node that the table marks @manual.

#include "stage/scene/Node.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

// This build has no physics bodies and no module registers "st.PhysicsBody": the one
// value a script can pass is nil, which leaves the node as it is.
int lua_stage_Node_setPhysicsBody(lua_State* L) {
    if (!lw::self<stage::Node>(L, "st.Node") || lua_gettop(L) != 2) return 0;
    lw::Opaque<void> body;
    body.read(L, 2, "st.PhysicsBody");
    return 0;
}
