#pragma once

// Installs the hand-written functions of module "st" into the class tables the generated
// bindings made: functions the generator cannot express (variadic creators, script
// callbacks, raw arrays) replace or join the generated ones.

extern "C" {
#include <lua.h>
}

#include <cstddef>

// One function installed into one class table. A null function keeps the row's place
// for a class or function that is not built yet: nothing is installed for it.
struct ManualFunction {
    const char* type;  // the class's script type, the registry key of its class table
    const char* name;
    lua_CFunction function;
};

// The rows register_all_stage_manual installs, in order; count receives their number.
const ManualFunction* stageManualFunctions(size_t* count);

// Installs the hand-written class functions, in their fixed order, with raw sets: a
// generated function of the same name is replaced. A class that is not registered is
// skipped. Returns 0; a null state does nothing.
int register_all_stage_manual(lua_State* L);

// Makes the table "utils" inside module "st" and puts its functions there. Returns 0; a
// null state does nothing.
int register_all_stage_module_manual(lua_State* L);
