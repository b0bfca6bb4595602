// Hand-written functions of sp.Skeleton that the table marks @manual.

#include "stage/renderer/GLStateKeeper.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/spine/Skeleton.h"

namespace lw = stage::lua_words;

// (transform, flags): draws at once, outside the renderer's queue and so at any time a
// script likes: the GL state the call finds is put back afterwards, and without a view
// (no GL surface) nothing is drawn.
int lua_stage_spine_Skeleton_onDraw(lua_State* L) {
    auto* self = lw::self<spine::Skeleton>(L, "sp.Skeleton");
    if (!self || lua_gettop(L) - 1 != 2) return 0;
    lw::Mat4 transform;
    lw::Uint flags;
    const bool transformRead = transform.read(L, 2);
    const bool flagsRead = flags.read(L, 3);
    if (!transformRead || !flagsRead) return 0;
    if (stage::Director::getInstance()->getOpenGLView() == nullptr) return 0;
    stage::GLStateKeeper keeper;
    self->onDraw(transform.get(), flags.get());
    return 0;
}
