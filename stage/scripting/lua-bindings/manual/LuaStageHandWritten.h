#pragma once

// The wrappers of module "st" that do not follow the table pattern, written by hand and
// named in the generator's tables: they take their arguments the way the tables' words
// do, call nothing when self or an argument does not fit, and return their result count.

#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"

extern "C" {
#include <lua.h>
}

namespace stage {

// The two stores are no reference-counted objects: a script may keep their userdata
// across destroyInstance, so every wrapper of theirs takes self through these.
// Self of a wrapper of "st.FileUtils": the live shared instance when argument 1 holds it;
// null for anything else, a store kept across destroyInstance included.
FileUtils* luaLiveFileUtils(lua_State* L);
// Self of a wrapper of "st.UserDefault", as luaLiveFileUtils.
UserDefault* luaLiveUserDefault(lua_State* L);

}  // namespace stage

// The wrappers, in the global namespace as the generated ones are.

// Events and touches.
// id, x, y: all three are converted; only when all convert is the touch moved there.
int lua_stage_Touch_setTouchInfo(lua_State* L);
// (name, function): the function is counted, not read; the engine gets an empty callback
// and hands back a listener that it does not add (an empty callback is not available).
int lua_stage_EventDispatcher_addCustomEventListener(lua_State* L);
// "new" with (key code, pressed); nothing for any other count or a failed conversion.
int lua_stage_EventKeyboard_constructor(lua_State* L);

// The shared file utilities, pushed without a reference count.
int lua_stage_FileUtils_getInstance(lua_State* L);

// Scenes and layer multiplexers.
// The scene's physics world, pushed without a reference count; nil without one or while
// no module registers "st.PhysicsWorld".
int lua_stage_Scene_getPhysicsWorld(lua_State* L);
// An index outside the list of layers is refused: nothing is called.
int lua_stage_LayerMultiplex_switchTo(lua_State* L);
int lua_stage_LayerMultiplex_switchToAndReleaseMe(lua_State* L);

