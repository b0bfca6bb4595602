#include "stage/scripting/lua-bindings/manual/LuaLoader.h"

#include "stage/platform/FileUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

#include <climits>
#include <string>
#include <vector>

namespace {

const char* const kSuffixes[] = {".luac", ".lua"};

// The entries of package.path, each cut to its prefix: a leading "./" dropped, and the
// text up to the first "?.lua" kept (the whole entry when it has none).
std::vector<std::string> searchPrefixes(const std::string& path) {
    std::vector<std::string> prefixes;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(begin, end - begin);
        if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
        size_t mark = entry.find("?.lua");
        if (mark != std::string::npos) entry.erase(mark);
        prefixes.push_back(entry);
        begin = end + 1;
    }
    return prefixes;
}

// Finds and reads the module's file. The first existing candidate ends the search, even
// when it cannot be read. Returns whether data was read.
bool findModuleFile(std::string moduleName, const std::string& packagePath, std::string* chunkName,
                    std::string* data) {
    // Dots stay dots: "a.b" names the file "a.b.lua", never "a/b.lua".
    size_t cut = moduleName.rfind(".lua");
    if (cut != std::string::npos) moduleName.erase(cut);

    stage::FileUtils* files = stage::FileUtils::getInstance();
    if (!files) return false;
    for (const std::string& prefix : searchPrefixes(packagePath)) {
        for (const char* suffix : kSuffixes) {
            std::string candidate = prefix + moduleName + suffix;
            if (!files->isFileExist(candidate)) continue;
            *chunkName = candidate;
            *data = files->getDataForLua(candidate);
            return !data->empty();
        }
    }
    return false;
}

}  // namespace

int stage_lua_loader(lua_State* L) {
    // Only raw C values until the Lua calls that may raise have run.
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "package");
    const char* path = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        path = lua_tostring(L, -1);
    }

    std::string chunkName, data;
    bool found = findModuleFile(name, path ? path : "", &chunkName, &data);
    lua_settop(L, 1);
    if (!found) return 0;

    if (data.size() > static_cast<size_t>(INT_MAX)) {
        lua_pushfstring(L, "\n\tcannot load '%s': file too large", chunkName.c_str());
        return 1;
    }
    stage::LuaStack* stack = stage::LuaStack::fromState(L);
    int status = stack ? stack->luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), chunkName.c_str())
                       : luaL_loadbuffer(L, data.data(), data.size(), chunkName.c_str());
    if (status != 0) {
        // Like Lua's own searchers, so that require lists it among its messages.
        lua_pushstring(L, "\n\t");
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return 1;
}
