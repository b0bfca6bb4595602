#pragma once

// The earlier script interface that old scripts still use: the value constructors
// STPoint, STSize and STRect, the containers STArray and STString, the matrix-stack
// functions kmGL*, the label classes st.LabelTTF and st.LabelBMFont, and tolua.cast
// with the old "ST" type names.

extern "C" {
#include <lua.h>
}

// Registers the deprecated classes and global functions. Returns 0.
int register_all_stage_deprecated(lua_State* L);

// Replaces tolua.cast with the cast that understands the old names. Runs right after
// register_all_stage_deprecated. Returns 0 (also for a null L, which it leaves alone).
int register_all_stage_manual_deprecated(lua_State* L);

namespace stage::lua_deprecated {

// The pieces of register_all_stage_deprecated, each run inside the open global module.
void registerArray(lua_State* L);   // "STArray"
void registerString(lua_State* L);  // "STString"
// "st.LabelBMFont" then "st.LabelTTF", inside module "st".
void registerLabels(lua_State* L);

// The deprecated cast: (object, type name) -> the object under that type, or nil.
int cast(lua_State* L);

}  // namespace stage::lua_deprecated
