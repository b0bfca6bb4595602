// Hand-written wrappers of the scene and layer-multiplexer script types.
#include "stage/scripting/lua-bindings/manual/LuaStageHandWritten.h"

#include "stage/scene/LayerMultiplex.h"
#include "stage/scene/Scene.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaStageSelf.h"

using namespace stage;

namespace {

// The layer index argument of a multiplexer wrapper, when it names a layer of the list.
LayerMultiplex* multiplexWithIndex(lua_State* L, int* index) {
    auto* self = luaLiveSelf<LayerMultiplex>(L, "st.LayerMultiplex");
    if (!self || luaArgumentCount(L) != 1 || !luaval_to_int32(L, 2, index)) return nullptr;
    return *index >= 0 && *index < self->getLayerCount() ? self : nullptr;
}

}  // namespace

int lua_stage_Scene_getPhysicsWorld(lua_State* L) {
    auto* self = luaLiveSelf<Scene>(L, "st.Scene");
    if (!self || luaArgumentCount(L) != 0) return 0;
    // The world is no reference-counted object: a plain push, nil while unregistered.
    tolua_pushusertype_internal(L, self->getPhysicsWorld(), "st.PhysicsWorld", 0);
    return 1;
}

int lua_stage_LayerMultiplex_switchTo(lua_State* L) {
    int index = 0;
    if (LayerMultiplex* self = multiplexWithIndex(L, &index)) self->switchTo(index);
    return 0;
}

int lua_stage_LayerMultiplex_switchToAndReleaseMe(lua_State* L) {
    int index = 0;
    if (LayerMultiplex* self = multiplexWithIndex(L, &index)) self->switchToAndReleaseMe(index);
    return 0;
}

