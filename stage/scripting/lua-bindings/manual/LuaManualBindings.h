#pragma once

// Installs the hand-written functions of module "st" into the class tables the generated
// bindings made: functions the generator cannot express (variadic creators, script
// callbacks, raw arrays) replace or join the generated ones.

extern "C" {
#include <lua.h>
}

// Installs the hand-written class functions, in their fixed order, with raw sets: a
// generated function of the same name is replaced. A class that is not registered is
// skipped. Returns 0; a null state does nothing.
int register_all_stage_manual(lua_State* L);

// Makes the table "utils" inside module "st" and puts its functions there. Returns 0; a
// null state does nothing.
int register_all_stage_module_manual(lua_State* L);
