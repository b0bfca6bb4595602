#include "stage/scripting/lua-bindings/manual/LuaLoader.h"

#include "stage/platform/FileUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

#include <climits>
#include <cstdio>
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

// What a searcher made of a module name.
enum class Found {
    None,     // no file: the searcher gives require nothing or its "no file" lines
    Chunk,    // the compiled chunk is on the stack
    Refused,  // the file's load error is on the stack, to be raised
};

// Compiles a found module file through the owning stack, which alone knows the key and
// refuses precompiled chunks. Leaves the chunk, or require's message for the refusal.
Found compileFound(lua_State* L, const char* moduleName, const std::string& fileName, const std::string& chunkName,
                   const std::string& data) {
    stage::LuaStack* stack = stage::LuaStack::fromState(L);
    int status = LUA_ERRSYNTAX;
    if (!stack)
        lua_pushfstring(L, "cannot load '%s': no script stack owns this state", fileName.c_str());
    else if (data.size() > static_cast<size_t>(INT_MAX))
        lua_pushfstring(L, "cannot load '%s': file too large", fileName.c_str());
    else
        status = stack->luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), chunkName.c_str());
    if (status == 0) return Found::Chunk;
    lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", moduleName, fileName.c_str(),
                    lua_tostring(L, -1));
    lua_remove(L, -2);
    return Found::Refused;
}

Found loadModule(lua_State* L, const char* moduleName, const std::string& packagePath) {
    std::string fileName, data;
    if (!findModuleFile(moduleName, packagePath, &fileName, &data)) return Found::None;
    return compileFound(L, moduleName, fileName, fileName, data);
}

bool readWholeFile(std::FILE* file, std::string* data) {
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data->append(buffer, got);
    return !std::ferror(file);
}

// The templates of the path in order (empty ones skipped), each with every "?" replaced
// by the module name with its dots turned into "/". The first file that opens is
// compiled; none: the "no file" lines are left on the stack.
Found searchPathTemplates(lua_State* L, const char* moduleName, const std::string& path) {
    std::string fileStem = moduleName;
    for (char& c : fileStem)
        if (c == '.') c = '/';
    std::string notFound;
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos) end = path.size();
        std::string fileName;
        for (size_t i = begin; i < end; ++i) {
            if (path[i] == '?')
                fileName += fileStem;
            else
                fileName += path[i];
        }
        begin = end + 1;
        if (fileName.empty()) continue;

        std::FILE* file = std::fopen(fileName.c_str(), "rb");
        if (!file) {
            notFound += "\n\tno file '" + fileName + "'";
            continue;
        }
        std::string data;
        const bool read = readWholeFile(file, &data);
        std::fclose(file);
        if (!read) {
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\tcannot read %s", moduleName,
                            fileName.c_str(), fileName.c_str());
            return Found::Refused;
        }
        return compileFound(L, moduleName, fileName, "@" + fileName, data);
    }
    lua_pushlstring(L, notFound.data(), notFound.size());
    return Found::None;
}

// package.path as text, pushed; null when it is not text.
const char* pushPackagePath(lua_State* L) {
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) return nullptr;
    lua_getfield(L, -1, "path");
    return lua_tostring(L, -1);
}

}  // namespace

// Both searchers raise from here, with no C++ object alive in the frame that the raise
// would skip.

int stage_lua_loader(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* path = pushPackagePath(L);
    const Found found = loadModule(L, name, path ? path : "");
    if (found == Found::Refused) return lua_error(L);  // final: require stops with it
    return found == Found::Chunk ? 1 : 0;
}

int stage_lua_file_searcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* path = pushPackagePath(L);
    if (!path) return luaL_error(L, "'package.path' must be a string");
    if (searchPathTemplates(L, name, path) == Found::Refused) return lua_error(L);
    return 1;
}
