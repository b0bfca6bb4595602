#include "stage/scripting/lua-bindings/manual/LuaLoader.h"

#include "stage/platform/FileUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kSuffixes[] = {".luac", ".lua"};

// Registry key (its address) of the library entries: ";" + entry + ";" for each.
const char kLibraryEntriesKey = 0;

// Whether files found through this package.path entry are installed Lua libraries.
bool isLibraryEntry(const std::string& libraryEntries, const std::string& entry) {
    return !entry.empty() && libraryEntries.find(";" + entry + ";") != std::string::npos;
}

std::string libraryEntries(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryEntriesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    std::string entries = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return entries;
}

// The entries of package.path in order.
std::vector<std::string> pathEntries(const std::string& path) {
    std::vector<std::string> entries;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos) end = path.size();
        entries.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return entries;
}

// An entry cut to its prefix: a leading "./" dropped, and the text up to the first
// "?.lua" kept (the whole entry when it has none).
std::string searchPrefix(std::string entry) {
    if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
    size_t mark = entry.find("?.lua");
    if (mark != std::string::npos) entry.erase(mark);
    return entry;
}

struct ModuleFile {
    std::string name;
    std::string data;
    bool library = false;  // found through a library entry: plain text, never deciphered
};

// The entries the engine's searcher goes through: first the empty one, the game's own
// folders through the file lookup, whatever package.path holds; then the entries of
// package.path but those that would search the game's folders again.
std::vector<std::string> engineEntries(const std::string& packagePath) {
    std::vector<std::string> entries{std::string()};
    for (const std::string& entry : pathEntries(packagePath))
        if (!searchPrefix(entry).empty()) entries.push_back(entry);
    return entries;
}

// Finds and reads the module's file. The first existing candidate ends the search, even
// when it cannot be read. Returns whether data was read; when no file was found,
// *notFound gets require's "no file" lines for the files looked for through the file
// lookup (the game's folders), with their full paths, in the order they were tried.
bool findModuleFile(std::string moduleName, const std::string& packagePath, const std::string& libraries,
                    ModuleFile* found, std::string* notFound) {
    // Dots stay dots: "a.b" names the file "a.b.lua", never "a/b.lua".
    size_t cut = moduleName.rfind(".lua");
    if (cut != std::string::npos) moduleName.erase(cut);

    stage::FileUtils* files = stage::FileUtils::getInstance();
    if (!files) return false;
    std::vector<std::string> searched;
    for (const std::string& entry : engineEntries(packagePath)) {
        const std::string prefix = searchPrefix(entry);
        for (const char* suffix : kSuffixes) {
            std::string candidate = prefix + moduleName + suffix;
            if (!files->isFileExist(candidate)) {
                if (!files->isAbsolutePath(candidate)) {
                    for (std::string& path : files->getSearchedPaths(candidate))
                        if (std::find(searched.begin(), searched.end(), path) == searched.end())
                            searched.push_back(std::move(path));
                }
                continue;
            }
            found->name = candidate;
            found->data = files->getDataForLua(candidate);
            found->library = isLibraryEntry(libraries, entry);
            return !found->data.empty();
        }
    }
    for (const std::string& path : searched) *notFound += "\n\tno file '" + path + "'";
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
Found compileFound(lua_State* L, const char* moduleName, const ModuleFile& file, const std::string& chunkName) {
    stage::LuaStack* stack = stage::LuaStack::fromState(L);
    const std::string& data = file.data;
    int status = LUA_ERRSYNTAX;
    if (!stack)
        lua_pushfstring(L, "cannot load '%s': no script stack owns this state", file.name.c_str());
    else if (data.size() > static_cast<size_t>(INT_MAX))
        lua_pushfstring(L, "cannot load '%s': file too large", file.name.c_str());
    else if (file.library)
        status = stack->luaLoadText(L, data.data(), static_cast<int>(data.size()), chunkName.c_str());
    else
        status = stack->luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), chunkName.c_str());
    if (status == 0) return Found::Chunk;
    lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", moduleName, file.name.c_str(),
                    lua_tostring(L, -1));
    lua_remove(L, -2);
    return Found::Refused;
}

// A module not found leaves the "no file" lines of the paths looked at.
Found loadModule(lua_State* L, const char* moduleName, const std::string& packagePath) {
    ModuleFile file;
    std::string notFound;
    if (!findModuleFile(moduleName, packagePath, libraryEntries(L), &file, &notFound)) {
        lua_pushlstring(L, notFound.data(), notFound.size());
        return Found::None;
    }
    return compileFound(L, moduleName, file, file.name);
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
    const std::string libraries = libraryEntries(L);
    std::string notFound;
    for (const std::string& entry : pathEntries(path)) {
        ModuleFile found;
        for (char c : entry) {
            if (c == '?')
                found.name += fileStem;
            else
                found.name += c;
        }
        if (found.name.empty()) continue;

        std::FILE* file = std::fopen(found.name.c_str(), "rb");
        if (!file) {
            notFound += "\n\tno file '" + found.name + "'";
            continue;
        }
        const bool read = readWholeFile(file, &found.data);
        std::fclose(file);
        if (!read) {
            lua_pushfstring(L, "error loading module '%s' from file '%s':\n\tcannot read %s", moduleName,
                            found.name.c_str(), found.name.c_str());
            return Found::Refused;
        }
        found.library = isLibraryEntry(libraries, entry);
        return compileFound(L, moduleName, found, "@" + found.name);
    }
    lua_pushlstring(L, notFound.data(), notFound.size());
    return Found::None;
}

// The file functions' load under a key: compiles the named file (standard input for
// none) through the owning stack and leaves the chunk (0) or the message (non-zero).
int loadFileUnderKey(lua_State* L, stage::LuaStack* stack, const char* name) {
    std::string chunkName = name ? std::string("@") + name : "=stdin";
    std::string data;
    std::FILE* file = name ? std::fopen(name, "rb") : stdin;
    if (!file) {
        lua_pushfstring(L, "cannot open %s: %s", name, std::strerror(errno));
        return LUA_ERRFILE;
    }
    const bool read = readWholeFile(file, &data);
    if (name) std::fclose(file);
    if (!read) {
        lua_pushfstring(L, "cannot read %s", name ? name : "stdin");
        return LUA_ERRFILE;
    }
    if (data.size() > static_cast<size_t>(INT_MAX)) {
        lua_pushfstring(L, "cannot load %s: file too large", name ? name : "stdin");
        return LUA_ERRFILE;
    }
    return stack->luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), chunkName.c_str());
}

// The stack whose key rules the file functions, or null when Lua's own apply.
stage::LuaStack* keyedStack(lua_State* L) {
    stage::LuaStack* stack = stage::LuaStack::fromState(L);
    return stack && stack->isXXTEAEnabled() ? stack : nullptr;
}

// Calls Lua's own function (upvalue 1) with the arguments as given; returns its results.
int callLuaOwn(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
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
    return 1;  // the chunk, or the "no file" lines require puts in its message
}

int stage_lua_file_searcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* path = pushPackagePath(L);
    if (!path) return luaL_error(L, "'package.path' must be a string");
    if (searchPathTemplates(L, name, path) == Found::Refused) return lua_error(L);
    return 1;
}

void stage_lua_keep_absolute_entries(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        for (const char* field : {"path", "cpath"}) {
            lua_getfield(L, -1, field);
            const char* value = lua_tostring(L, -1);
            std::string kept;
            for (const std::string& entry : pathEntries(value ? value : ""))
                if (!entry.empty() && entry[0] == '/') kept += (kept.empty() ? "" : ";") + entry;
            lua_pop(L, 1);
            lua_pushlstring(L, kept.data(), kept.size());
            lua_setfield(L, -2, field);
        }
    }
    lua_settop(L, top);
}

void stage_lua_keep_library_entries(lua_State* L) {
    const int top = lua_gettop(L);
    std::string entries = ";";
    const char* path = pushPackagePath(L);
    for (const std::string& entry : pathEntries(path ? path : ""))
        if (!entry.empty() && entry[0] == '/') entries += entry + ";";
    lua_settop(L, top);
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryEntriesKey));
    lua_pushlstring(L, entries.data(), entries.size());
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Both file functions raise and call scripts from here, with no C++ object alive in the
// frame.

int stage_lua_loadfile(lua_State* L) {
    stage::LuaStack* stack = keyedStack(L);
    if (!stack) return callLuaOwn(L);
    const char* name = luaL_optstring(L, 1, nullptr);
    if (loadFileUnderKey(L, stack, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int stage_lua_dofile(lua_State* L) {
    stage::LuaStack* stack = keyedStack(L);
    if (!stack) return callLuaOwn(L);
    const char* name = luaL_optstring(L, 1, nullptr);
    const int base = lua_gettop(L);
    if (loadFileUnderKey(L, stack, name) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

void stage_lua_replace_file_functions(lua_State* L) {
    const struct {
        const char* name;
        lua_CFunction function;
    } replaced[] = {{"dofile", stage_lua_dofile}, {"loadfile", stage_lua_loadfile}};
    for (const auto& entry : replaced) {
        lua_getglobal(L, entry.name);
        lua_pushcclosure(L, entry.function, 1);
        lua_setglobal(L, entry.name);
    }
}
