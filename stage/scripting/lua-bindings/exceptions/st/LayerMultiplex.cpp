// Hand-written functions of st.LayerMultiplex that the table marks @manual.

#include "stage/scene/LayerMultiplex.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

namespace {

// Self when argument 2 converts to the index of a layer in its list; an index outside
// the list is refused, so nothing is called for it.
stage::LayerMultiplex* multiplexWithLayer(lua_State* L, int* index) {
    auto* self = lw::self<stage::LayerMultiplex>(L, "st.LayerMultiplex");
    lw::Int n;
    if (!self || lua_gettop(L) - 1 != 1 || !n.read(L, 2)) return nullptr;
    *index = n.get();
    return *index >= 0 && *index < self->getLayerCount() ? self : nullptr;
}

}  // namespace

int lua_stage_LayerMultiplex_switchTo(lua_State* L) {
    int index = 0;
    if (stage::LayerMultiplex* self = multiplexWithLayer(L, &index)) self->switchTo(index);
    return 0;
}

int lua_stage_LayerMultiplex_switchToAndReleaseMe(lua_State* L) {
    int index = 0;
    if (stage::LayerMultiplex* self = multiplexWithLayer(L, &index)) self->switchToAndReleaseMe(index);
    return 0;
}
