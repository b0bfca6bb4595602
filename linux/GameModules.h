#pragma once

extern "C" {
#include <lua.h>
}

namespace stage {

// The game's native script modules, in the order the start-up opens them. A module that
// is not part of the build yet keeps its place with a null open function.
struct GameModule {
    const char* name;
    int (*open)(lua_State* L);
};

const GameModule* gameModules(int* count);

// Opens every module that is built, in order, and logs each step ("opened module NAME",
// or "module NAME is not built"). Leaves the Lua stack empty.
void openGameModules(lua_State* L);

}  // namespace stage
