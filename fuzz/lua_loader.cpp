// The script loader after decryption. Each input is used three ways, and only compiled,
// never run: as script text enciphered under the key (so that it reaches the compiler
// through the deciphering), as an enciphered file as it stands (mostly refused by the
// deciphering), and as the text of a module file found by both searchers of the stack,
// the engine's and the file searcher. A found file must give a chunk or a raised
// refusal, the same from both; a chunk that compiles is dropped again.
#include "ScratchFolder.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/scripting/lua-bindings/manual/LuaLoader.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kKey[] = "fuzzscriptkey";

struct Setup {
    stage::LuaStack* stack = nullptr;
    std::string folder;  // holds the module file "m.lua"
};

const Setup& setup() {
    static const Setup s = [] {
        Setup made;
        made.stack = stage::LuaStack::create();
        made.stack->retain();
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        made.stack->setXXTEAKeyAndSign(kKey, sizeof kKey - 1, nullptr, 0);
        made.folder = stage::fuzz::scratchFolder();
        stage::FileUtils::getInstance()->setSearchPaths({made.folder});
        lua_State* L = made.stack->getLuaState();
        // One entry both searchers read: the file searcher opens it as it stands.
        lua_getglobal(L, "package");
        lua_pushstring(L, (made.folder + "/?.lua").c_str());
        lua_setfield(L, -2, "path");
        lua_settop(L, 0);
        return made;
    }();
    return s;
}

std::string encipher(const uint8_t* data, size_t size) {
    unsigned int length = 0;
    unsigned char* file = xxtea_encrypt(data, static_cast<unsigned int>(size), reinterpret_cast<const unsigned char*>(kKey),
                                        sizeof kKey - 1, &length);
    std::string bytes(reinterpret_cast<char*>(file), length);
    std::free(file);
    return bytes;
}

void compile(stage::LuaStack* stack, const std::string& bytes) {
    lua_State* L = stack->getLuaState();
    std::vector<char> copy(bytes.begin(), bytes.end());  // exact-size block: over-reads show
    stack->luaLoadBuffer(L, copy.data(), static_cast<int>(copy.size()), "fuzz.lua");
    lua_settop(L, 0);
}

enum class Outcome { Chunk, Refused, Nothing };

// Asks a searcher for the module "m" under protection.
Outcome search(lua_State* L, lua_CFunction searcher) {
    lua_pushcfunction(L, searcher);
    lua_pushstring(L, "m");
    const int status = lua_pcall(L, 1, 1, 0);
    if (status != 0 && !lua_isstring(L, -1)) std::abort();  // a refusal is a message
    const Outcome outcome = status != 0 ? Outcome::Refused : lua_isfunction(L, -1) ? Outcome::Chunk : Outcome::Nothing;
    lua_settop(L, 0);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Setup& s = setup();
    const std::string enciphered = encipher(data, size);
    compile(s.stack, enciphered);
    compile(s.stack, std::string(reinterpret_cast<const char*>(data), size));

    std::FILE* file = std::fopen((s.folder + "/m.lua").c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(enciphered.data(), 1, enciphered.size(), file);
    std::fclose(file);
    lua_State* L = s.stack->getLuaState();
    const Outcome engine = search(L, stage_lua_loader);
    const Outcome byPath = search(L, stage_lua_file_searcher);
    // The engine passes over a file without data; everything else the searchers judge
    // alike, and neither passes over a file it found.
    if (enciphered.empty() ? engine != Outcome::Nothing : engine != byPath || engine == Outcome::Nothing) std::abort();
    // Free what the input left behind now rather than later: an input that ends with
    // more blocks than it began with is run again under the leak checker.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
