/*
 * Keeps the table of native script modules and opens them from top to bottom on a given Lua state.
 */
#include "GameModules.h"

#include "classes/net/binding/lua_net.h"
#include "classes/pbc/binding/lua_protobufl.h"
#include "classes/utils/binding/lua_bridge.h"
#include "classes/utils/binding/lua_utils.h"
#include "stage/foundation/Log.h"

// Declared by hand with C linkage so that the name matches a C function at link time.
extern "C" int luaopen_lfs(lua_State* L);

namespace stage {

namespace {

const GameModule kGameModules[] = {
    {"protobufl", luaopen_protobufl},
    {"net", luaopen_net},
    {"utils", luaopen_utils},
    {"lfs", luaopen_lfs},
    {"c_bridge", luaopen_bridge},
};

}  // namespace

const GameModule* gameModules(int* count) {
    // The count is optional; the returned table is static and stays valid for the whole run.
    if (count) *count = static_cast<int>(sizeof(kGameModules) / sizeof(kGameModules[0]));
    return kGameModules;
}

void openGameModules(lua_State* L) {
    for (const GameModule& module : kGameModules) {
        if (!module.open) {
            log("start: module %s is not built", module.name);
            continue;
        }
        module.open(L);
        // Clears the entire stack, not just what the module pushed, so callers must keep nothing
        // of their own on it.
        lua_settop(L, 0);
        log("start: opened module %s", module.name);
    }
}

}  // namespace stage
