#include "ScriptingFixture.h"
#include "support/EncipherScript.h"
#include "support/PrecompiledScript.h"
#include "support/TempDir.h"

#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/scripting/lua-bindings/manual/LuaLoader.h"
#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace stage::test {
namespace {

const char kKey[] = "stagescriptkeydefault";

// Each module records that it ran: loads[name] counts its runs.
std::string moduleText(const std::string& tag) {
    return "loads = loads or {}\n"
           "loads['" + tag + "'] = (loads['" + tag + "'] or 0) + 1\n"
           "return '" + tag + "'\n";
}

class LuaLoaderTest : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        // Module lookup goes through the file search paths only.
        run("package.path = './?.lua'");
    }
    void TearDown() override {
        ScriptingTest::TearDown();
        FileUtils::destroyInstance();
    }
    void searchIn(const std::vector<std::string>& folders) { FileUtils::getInstance()->setSearchPaths(folders); }
    void write(const TempDir& dir, const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(writeFile(dir.file(name), bytes));
    }
    int loads(const std::string& tag) {
        lua_getglobal(L(), "loads");
        int count = 0;
        if (lua_istable(L(), -1)) {
            lua_getfield(L(), -1, tag.c_str());
            count = static_cast<int>(lua_tointeger(L(), -1));
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
        return count;
    }
    std::string requireResult(const std::string& name) {
        run("ok, result = pcall(require, '" + name + "'); result = tostring(result)");
        return globalBoolean("ok") ? globalString("result") : "error: " + globalString("result");
    }

    TempDir dir;
};

TEST_F(LuaLoaderTest, FindsModulesThroughTheSearchPathsOnce) {
    TempDir first, second;
    write(second, "m.lua", moduleText("m"));
    write(second, "src/main.lua", moduleText("main"));
    searchIn({first.path(), second.path()});
    EXPECT_EQ(requireResult("m"), "m");
    EXPECT_EQ(stack->executeScriptFile("src/main.lua"), 0);
    EXPECT_EQ(stack->executeScriptFile("src/main.lua"), 0);
    EXPECT_EQ(loads("main"), 1);
    EXPECT_EQ(stack->reload("src/main.lua"), 0);
    EXPECT_EQ(loads("main"), 2);
    EXPECT_EQ(stack->reload(""), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(LuaLoaderTest, FileNamesAreNamesNotCode) {
    write(dir, "it's \"quoted\".lua", moduleText("quoted"));
    searchIn({dir.path()});
    EXPECT_EQ(stack->executeScriptFile("it's \"quoted\""), 0);
    EXPECT_EQ(loads("quoted"), 1);
    EXPECT_EQ(stack->reload("it's \"quoted\""), 0);
    EXPECT_EQ(loads("quoted"), 2);
    EXPECT_EQ(stack->executeScriptFile("x\") injected = true --"), 0);
    EXPECT_EQ(stack->reload("x') injected = true --"), 0);
    EXPECT_FALSE(globalBoolean("injected"));
}

TEST_F(LuaLoaderTest, NameWithAndWithoutSuffixFindTheSameFile) {
    write(dir, "src/main.lua", moduleText("main"));
    searchIn({dir.path()});
    EXPECT_EQ(requireResult("src/main.lua"), "main");
    EXPECT_EQ(requireResult("src/main"), "main");
    EXPECT_EQ(loads("main"), 2);  // two names, two entries of package.loaded
}

TEST_F(LuaLoaderTest, CompiledFileWinsEvenFromALaterFolder) {
    TempDir early, late;
    write(early, "m.lua", moduleText("source"));
    write(late, "m.luac", moduleText("compiled"));
    searchIn({early.path(), late.path()});
    EXPECT_EQ(requireResult("m"), "compiled");
    EXPECT_EQ(loads("source"), 0);
}

TEST_F(LuaLoaderTest, DottedNamesAreFileNamesNotFolders) {
    write(dir, "a/b.lua", moduleText("folders"));
    write(dir, "x.y.lua", moduleText("literal"));
    write(dir, "x/y.lua", moduleText("shadow"));
    searchIn({dir.path()});
    // Only the folder layout: not found (Lua's own searchers do not look in dir either).
    EXPECT_EQ(requireResult("a.b").rfind("error: module 'a.b' not found", 0), 0u);
    EXPECT_EQ(loads("folders"), 0);
    // The file named as written loads, and the folder file beside it does not.
    EXPECT_EQ(requireResult("x.y"), "literal");
    EXPECT_EQ(loads("shadow"), 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(LuaLoaderTest, PackagePathEntriesGivePrefixes) {
    write(dir, "lib/m.lua", moduleText("prefixed"));
    write(dir, "whole/entryn.lua", moduleText("whole"));
    searchIn({dir.path()});
    run("package.path = './lib/?.lua'");
    EXPECT_EQ(requireResult("m"), "prefixed");
    run("package.path = 'whole/entry'");  // no "?.lua": the whole entry is the prefix
    EXPECT_EQ(requireResult("n"), "whole");
}

TEST_F(LuaLoaderTest, AbsoluteEntriesNeedNoSearchPath) {
    write(dir, "m.lua", moduleText("absolute"));
    searchIn({});
    run("package.path = '" + dir.path() + "/?.lua'");
    EXPECT_EQ(requireResult("m"), "absolute");
}

TEST_F(LuaLoaderTest, EncipheredModulesLoadOnceTheKeyIsSet) {
    write(dir, "plain.lua", moduleText("plain"));
    write(dir, "secret.lua", encipherScript(moduleText("secret"), kKey));
    write(dir, "pkg.inner.luac", encipherScript("return require('plain_too')", kKey));
    write(dir, "plain_too.lua", encipherScript(moduleText("plain_too"), kKey));
    searchIn({dir.path()});
    EXPECT_EQ(requireResult("plain"), "plain");  // before the key: compiled as it is
    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
    EXPECT_EQ(requireResult("secret"), "secret");
    EXPECT_EQ(requireResult("pkg.inner"), "plain_too");
}

TEST_F(LuaLoaderTest, FilesThatDoNotDecipherAreLoadErrorsNamingTheFile) {
    std::string good = encipherScript(moduleText("cut"), kKey);
    write(dir, "wrongkey.lua", encipherScript(moduleText("wrongkey"), "another key"));
    write(dir, "plain.lua", moduleText("plain"));
    write(dir, "cut.lua", good.substr(0, good.size() - 4));
    write(dir, "tiny.lua", "abc");
    searchIn({dir.path()});
    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
    for (const char* name : {"wrongkey", "plain", "cut", "tiny"}) {
        std::string result = requireResult(name);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << name << ": " << result;
        EXPECT_NE(result.find(std::string("cannot decrypt '") + name + ".lua'"), std::string::npos) << result;
        EXPECT_EQ(loads(name), 0);
    }
    // Through the engine's way of running files, the error reaches the handler.
    EXPECT_EQ(stack->executeScriptFile("wrongkey"), 0);
    auto list = errors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find("cannot decrypt 'wrongkey.lua'"), std::string::npos);
}

// Lua would run precompiled bytecode without verifying it; script files are text only.
TEST_F(LuaLoaderTest, PrecompiledChunksAreLoadErrorsDecipheredOrNot) {
    const std::string compiled = readFile(std::string(stage::test::fixturesDir()) + "/scripting/precompiled.luac");
    ASSERT_EQ(compiled.compare(0, 4, "\x1bLua"), 0);
    write(dir, "plain.lua", compiled);
    write(dir, "secret.luac", encipherScript(compiled, kKey));
    searchIn({dir.path()});
    const char* const refused = "': precompiled chunks are not accepted";

    std::string result = requireResult("plain");  // no key: taken as it is
    EXPECT_NE(result.find(std::string("cannot load 'plain.lua") + refused), std::string::npos) << result;
    lua_State* L = this->L();
    EXPECT_NE(stack->luaLoadBuffer(L, compiled.data(), static_cast<int>(compiled.size()), "direct"), 0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string("cannot load 'direct") + refused);
    lua_settop(L, 0);

    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
    result = requireResult("secret");
    EXPECT_NE(result.find(std::string("cannot load 'secret.luac") + refused), std::string::npos) << result;
    EXPECT_EQ(stack->executeScriptFile("secret"), 0);
    auto list = errors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0].find(std::string("cannot load 'secret.luac") + refused), std::string::npos) << list[0];

    // Script text handed over by the engine: refused the same way (the text ends at its
    // first zero byte, as every C string does).
    EXPECT_EQ(stack->executeString(compiled.c_str()), 0);
    EXPECT_EQ(loads("precompiled"), 0);
    EXPECT_FALSE(globalBoolean("precompiledRan"));
}

TEST_F(LuaLoaderTest, SyntaxErrorsAreReportedByRequire) {
    write(dir, "broken.lua", "return = 1");
    searchIn({dir.path()});
    std::string result = requireResult("broken");
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
    EXPECT_NE(result.find("broken.lua"), std::string::npos) << result;
}

TEST_F(LuaLoaderTest, EmptyFilesAreNotModules) {
    write(dir, "empty.lua", "");
    searchIn({dir.path()});
    std::string result = requireResult("empty");
    EXPECT_NE(result.find("module 'empty' not found"), std::string::npos) << result;
}

// The process's working folder for the life of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : _previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(_previous, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path _previous;
};

// Were it ever run, the module would set a global and write a file.
std::string markingModule(const std::string& marker) {
    return "moduleRan = true\n"
           "local f = io.open('" + marker + "', 'w') if f then f:write('ran') f:close() end\n"
           "return 'ran'\n";
}

enum class Bytes { Precompiled, Plain, EncipheredPrecompiled, Enciphered };

struct WorkingFolderCase {
    const char* what;
    bool keySet;
    Bytes bytes;
    bool engineSearchesThere;  // the working folder is also a search folder of the file utilities
    const char* module;
    const char* file;     // in the working folder
    const char* outcome;  // the refusal require stops with; empty: the module loads
};

const WorkingFolderCase kWorkingFolderCases[] = {
    {"precompiled, found by the engine", false, Bytes::Precompiled, true, "m", "m.lua",
     "cannot load 'm.lua': precompiled chunks are not accepted"},
    {"precompiled .luac, found by the engine", false, Bytes::Precompiled, true, "m", "m.luac",
     "cannot load 'm.luac': precompiled chunks are not accepted"},
    {"precompiled, only in the working folder", false, Bytes::Precompiled, false, "m", "m.lua",
     "cannot load './m.lua': precompiled chunks are not accepted"},
    {"precompiled, dotted name in the working folder", false, Bytes::Precompiled, false, "pkg.m", "pkg/m.lua",
     "cannot load './pkg/m.lua': precompiled chunks are not accepted"},
    {"plain with a key, found by the engine", true, Bytes::Plain, true, "m", "m.lua",
     "cannot decrypt 'm.lua': not a script file enciphered with this key"},
    {"plain with a key, only in the working folder", true, Bytes::Plain, false, "m", "m.lua",
     "cannot decrypt './m.lua': not a script file enciphered with this key"},
    {"enciphered precompiled, only in the working folder", true, Bytes::EncipheredPrecompiled, false, "m", "m.lua",
     "cannot load './m.lua': precompiled chunks are not accepted"},
    {"plain without a key, only in the working folder", false, Bytes::Plain, false, "pkg.m", "pkg/m.lua", ""},
    {"enciphered with the key, only in the working folder", true, Bytes::Enciphered, false, "m", "m.lua", ""},
};

// A refused file ends the search with its refusal, whichever searcher found it, and
// nothing of it runs; modules that follow the rules still load from the working folder.
TEST_F(LuaLoaderTest, WorkingFolderFilesFollowTheLoadRules) {
    for (const WorkingFolderCase& c : kWorkingFolderCases) {
        SCOPED_TRACE(c.what);
        TempDir working, elsewhere;
        const std::string marker = working.file("ran.txt");
        const std::string source = markingModule(marker);
        std::string bytes;
        if (c.bytes == Bytes::Plain) bytes = source;
        if (c.bytes == Bytes::Enciphered) bytes = encipherScript(source, kKey);
        if (c.bytes == Bytes::Precompiled || c.bytes == Bytes::EncipheredPrecompiled) {
            bytes = precompileScript(source, elsewhere.path());
            ASSERT_EQ(bytes.compare(0, 4, "\x1bLua"), 0) << "luac5.1 made no chunk";
            if (c.bytes == Bytes::EncipheredPrecompiled) bytes = encipherScript(bytes, kKey);
        }
        write(working, c.file, bytes);

        // A fresh stack: the key stays on once set, and require keeps what it loaded.
        TearDown();
        SetUp();
        searchIn({c.engineSearchesThere ? working.path() : elsewhere.path()});
        if (c.keySet) stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
        WorkingFolder inside(working.path());

        const std::string result = requireResult(c.module);
        if (!*c.outcome) {
            EXPECT_EQ(result, "ran");
            EXPECT_TRUE(globalBoolean("moduleRan"));
            continue;
        }
        EXPECT_EQ(result, std::string("error: error loading module '") + c.module + "' from file '" +
                              (c.engineSearchesThere ? "" : "./") + c.file + "':\n\t" + c.outcome);
        EXPECT_FALSE(globalBoolean("moduleRan"));
        EXPECT_FALSE(std::filesystem::exists(marker));
        // The engine's way of running files reports the same refusal.
        EXPECT_EQ(stack->executeScriptFile(c.module), 0);
        const auto list = errors();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_NE(list[0].find(c.outcome), std::string::npos) << list[0];
        EXPECT_FALSE(globalBoolean("moduleRan"));
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

// The folders of the installed Lua libraries (the absolute entries of the path the stack
// started with) hold plain text even once a key is set; never precompiled chunks.
TEST_F(LuaLoaderTest, InstalledLibrariesArePlainTextButNeverPrecompiled) {
    TempDir library, game;
    write(library, "lib.lua", moduleText("lib"));
    write(library, "deep/lib.lua", moduleText("deep"));
    const std::string compiled = precompileScript(moduleText("compiled"), game.path());
    ASSERT_EQ(compiled.compare(0, 4, "\x1bLua"), 0) << "luac5.1 made no chunk";
    write(library, "compiled.lua", compiled);
    write(game, "plain.lua", moduleText("plain"));

    ASSERT_EQ(setenv("LUA_PATH", (library.path() + "/?.lua").c_str(), 1), 0);
    TearDown();
    SetUp();  // the stack starts with the library folder in its path
    unsetenv("LUA_PATH");
    searchIn({});
    stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
    run("package.path = '" + library.path() + "/?.lua;" + game.path() + "/?.lua'");

    EXPECT_EQ(requireResult("lib"), "lib");        // through the engine's lookup
    EXPECT_EQ(requireResult("deep.lib"), "deep");  // through the file searcher
    std::string result = requireResult("compiled");
    EXPECT_NE(result.find("precompiled chunks are not accepted"), std::string::npos) << result;
    EXPECT_EQ(loads("compiled"), 0);
    // A folder added later is no library folder: the key holds there.
    result = requireResult("plain");
    EXPECT_NE(result.find("cannot decrypt"), std::string::npos) << result;
    EXPECT_EQ(loads("plain"), 0);
}

// The engine's refusal is final: a searcher placed after it is never asked.
TEST_F(LuaLoaderTest, ARefusalEndsTheSearch) {
    write(dir, "m.lua", "return = 1");
    searchIn({dir.path()});
    run("asked = false\n"
        "table.insert(package.loaders, 3, function() asked = true return function() return 'spy' end end)");
    const std::string result = requireResult("m");
    EXPECT_EQ(result.rfind("error: error loading module 'm' from file 'm.lua':\n\t", 0), 0u) << result;
    EXPECT_FALSE(globalBoolean("asked"));
    // Not found by the engine: the search goes on.
    EXPECT_EQ(requireResult("other"), "spy");
    EXPECT_TRUE(globalBoolean("asked"));
}

TEST_F(LuaLoaderTest, TheStackSearchesThroughTheEngineRules) {
    lua_getglobal(L(), "package");
    lua_getfield(L(), -1, "loaders");
    EXPECT_EQ(lua_objlen(L(), -1), 5u);  // preload, engine, file, C library, all-in-one
    lua_rawgeti(L(), -1, 2);
    EXPECT_EQ(lua_tocfunction(L(), -1), stage_lua_loader);
    lua_rawgeti(L(), -2, 3);
    EXPECT_EQ(lua_tocfunction(L(), -1), stage_lua_file_searcher);
    lua_settop(L(), 0);
    // Nothing anywhere: require lists where the file searcher looked.
    run("package.path = './?.lua;./lib/?.lua;;'");
    const std::string result = requireResult("no.such");
    EXPECT_NE(result.find("\n\tno file './no/such.lua'\n\tno file './lib/no/such.lua'"), std::string::npos) << result;
    run("package.path = false");
    run("ok, message = pcall(package.loaders[3], 'm')");
    EXPECT_FALSE(globalBoolean("ok"));
    EXPECT_NE(globalString("message").find("'package.path' must be a string"), std::string::npos);
}

// The game folder (the file lookup's resource folder) for the life of the object.
class GameFolder {
public:
    explicit GameFolder(const std::string& folder) {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(folder);
    }
    ~GameFolder() {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
};

// The entries of a search path text, in order.
std::vector<std::string> entriesOf(const std::string& path) {
    std::vector<std::string> entries;
    std::stringstream in(path);
    std::string entry;
    while (std::getline(in, entry, ';')) entries.push_back(entry);
    return entries;
}

// What Lua itself makes of package.path and package.cpath under the environment as it
// stands: a bare state with Lua's own libraries.
std::vector<std::string> luaOwnPaths() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::vector<std::string> paths;
    lua_getglobal(L, "package");
    for (const char* field : {"path", "cpath"}) {
        lua_getfield(L, -1, field);
        paths.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    return paths;
}

// The stack's search paths hold no entry relative to the working folder, whatever Lua or
// its environment variables put there: a native library or a Lua file beside the
// launch point is never loaded, and every absolute entry stays, in its place.
TEST_F(LuaLoaderTest, TheStackKeepsOnlyAbsoluteSearchEntries) {
    struct Case {
        const char* what;
        const char* luaPath;
        const char* luaCPath;
    };
    const Case cases[] = {
        {"Lua's defaults", ";;", ";;"},
        {"relative entries of every form", "./?.lua;rel/?.lua;?.lua;/abs/one/?.lua;;", "./?.so;/abs/?.so;?.so;;"},
        {"nothing but relative entries", "rel/?.lua", "./?.so"},
    };
    const std::string module = readFile(plainModulePath());
    ASSERT_FALSE(module.empty()) << plainModulePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir working, game;
        GameFolder gameFolder(game.path());
        write(working, "plainmod.so", module);
        write(working, "plainlua.lua", markingModule(working.file("lua-ran.txt")));
        ScopedEnv path("LUA_PATH", c.luaPath), cpath("LUA_CPATH", c.luaCPath);
        const std::vector<std::string> own = luaOwnPaths();
        TearDown();
        ScriptingTest::SetUp();  // the stack as it starts, without this suite's path
        WorkingFolder inside(working.path());

        run("path, cpath = package.path, package.cpath");
        const std::string kept[] = {globalString("path"), globalString("cpath")};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> expected;
            for (const std::string& entry : entriesOf(own[i]))
                if (entry.rfind("/", 0) == 0) expected.push_back(entry);
            EXPECT_EQ(entriesOf(kept[i]), expected) << "Lua's own: " << own[i];
        }
        for (const char* name : {"plainmod", "plainlua"}) {
            const std::string result = requireResult(name);
            EXPECT_EQ(result.rfind(std::string("error: module '") + name + "' not found:", 0), 0u) << result;
            EXPECT_EQ(result.find("'./"), std::string::npos) << result;
        }
        EXPECT_FALSE(std::filesystem::exists(working.file("plainmod.loaded")));
        EXPECT_FALSE(std::filesystem::exists(working.file("lua-ran.txt")));
        EXPECT_FALSE(globalBoolean("moduleRan"));
    }
}

// The game's own folders are searched first, whatever package.path holds: they are not
// the working folder, so no entry of the path stands for them.
TEST_F(LuaLoaderTest, TheGameFoldersAreSearchedWithoutAnEntryOfTheirs) {
    TempDir game, library;
    write(game, "m.lua", moduleText("game"));
    write(library, "m.lua", moduleText("library"));
    write(library, "only.lua", moduleText("library only"));
    const std::string libraryEntry = library.path() + "/?.lua";
    struct Case {
        std::string path, module, loaded;
    };
    const Case cases[] = {
        {"", "m", "game"},
        {libraryEntry, "m", "game"},
        {libraryEntry + ";./?.lua", "m", "game"},
        {"?.lua;" + libraryEntry, "only", "library only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("package.path = '" + c.path + "', require '" + c.module + "'");
        TearDown();
        SetUp();
        searchIn({game.path()});
        run("package.path = '" + c.path + "'");
        EXPECT_EQ(requireResult(c.module), c.loaded);
        EXPECT_EQ(loads(c.loaded), 1);
    }
}

// A module found nowhere: require's error names, right after the preload searcher's
// line, every file the engine looked for in the game's folders (full paths, ".luac"
// before ".lua" as tried), and only then Lua's own list.
TEST_F(LuaLoaderTest, AMissingModuleNamesTheGameFoldersFirst) {
    TempDir game, data;
    GameFolder gameFolder(game.path());
    const std::string G = game.path() + "/", D = data.path() + "/";
    struct Case {
        const char* module;
        std::string path;
        std::vector<std::string> engine;  // the engine's "no file" paths, in order
        std::string luaFirst;             // the first path of Lua's own list
    };
    const Case cases[] = {
        {"src/nothere", "./?.lua",
         {D + "src/nothere.luac", G + "src/nothere.luac", D + "src/nothere.lua", G + "src/nothere.lua"},
         "./src/nothere.lua"},
        {"src/nothere.lua", "./?.lua",
         {D + "src/nothere.luac", G + "src/nothere.luac", D + "src/nothere.lua", G + "src/nothere.lua"},
         "./src/nothere/lua.lua"},
        {"x.y", "/abs/?.lua;lib/?.lua",
         {D + "x.y.luac", G + "x.y.luac", D + "x.y.lua", G + "x.y.lua", D + "lib/x.y.luac", G + "lib/x.y.luac",
          D + "lib/x.y.lua", G + "lib/x.y.lua"},
         "/abs/x/y.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        searchIn({data.path()});
        run("package.path = '" + c.path + "'");
        std::string expected = std::string("error: module '") + c.module + "' not found:\n\tno field package.preload['" +
                               c.module + "']";
        for (const std::string& path : c.engine) expected += "\n\tno file '" + path + "'";
        expected += "\n\tno file '" + c.luaFirst + "'";
        const std::string result = requireResult(c.module);
        EXPECT_EQ(result.substr(0, expected.size()), expected);
        // Through the engine's way of running files, the handler gets the same message.
        EXPECT_EQ(stack->executeScriptFile(c.module), 0);
        const auto list = errors();
        ASSERT_FALSE(list.empty());
        EXPECT_NE(list.back().find(expected.substr(7)), std::string::npos) << list.back();
    }
}

TEST_F(LuaLoaderTest, NonTextNamesRaiseTheUsualArgumentError) {
    run("local loader = package.loaders[2]; ok, message = pcall(loader, {})");
    EXPECT_FALSE(globalBoolean("ok"));
    EXPECT_NE(globalString("message").find("bad argument #1"), std::string::npos);
}

// dofile and loadfile open files past the loaders: an enciphered script that calls them
// gets the key's rules (enciphered text only, never a precompiled chunk), and a script
// without a key gets Lua's own functions.
TEST_F(LuaLoaderTest, FileFunctionsFollowTheKey) {
    const std::string source = "fileRuns = (fileRuns or 0) + 1\nreturn 'ran', 2\n";
    write(dir, "plain.lua", source);
    const std::string compiled = precompileScript(source, dir.path());
    ASSERT_EQ(compiled.compare(0, 4, "\x1bLua"), 0) << "luac5.1 made no chunk";
    write(dir, "compiled.luac", compiled);
    write(dir, "enciphered.lua", encipherScript(source, kKey));
    write(dir, "enciphered-compiled.luac", encipherScript(compiled, kKey));

    struct Case {
        const char* file;
        bool keySet;
        const char* refusal;  // empty: the file runs
    };
    const Case cases[] = {
        {"plain.lua", true, "not a script file enciphered with this key"},
        {"compiled.luac", true, "not a script file enciphered with this key"},
        {"enciphered-compiled.luac", true, "precompiled chunks are not accepted"},
        {"missing.lua", true, "cannot open"},
        {"enciphered.lua", true, ""},
        {"plain.lua", false, ""},
        {"compiled.luac", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.keySet ? " with the key" : " without a key"));
        TearDown();
        SetUp();
        const std::string path = dir.file(c.file);
        const std::string driver =
            "local okDo, doResult, doSecond = pcall(dofile, '" + path + "')\n"
            "doOk, doText, doCount = okDo, tostring(doResult), tostring(doSecond)\n"
            "local chunk, message = loadfile('" + path + "')\n"
            "loadType, loadMessage = type(chunk), tostring(message)\n"
            "runsAfterLoad = fileRuns or 0\n"
            "return true\n";
        TempDir drivers;
        write(drivers, "driver.lua", c.keySet ? encipherScript(driver, kKey) : driver);
        searchIn({drivers.path()});
        if (c.keySet) stack->setXXTEAKeyAndSign(kKey, sizeof(kKey) - 1, nullptr, 0);
        ASSERT_EQ(requireResult("driver"), "true");

        if (!*c.refusal) {
            EXPECT_TRUE(globalBoolean("doOk")) << globalString("doText");
            EXPECT_EQ(globalString("doText"), "ran");
            EXPECT_EQ(globalString("doCount"), "2");
            EXPECT_EQ(globalString("loadType"), "function") << globalString("loadMessage");
            EXPECT_EQ(globalNumber("runsAfterLoad"), 1);  // loadfile compiles only
            continue;
        }
        EXPECT_FALSE(globalBoolean("doOk"));
        EXPECT_NE(globalString("doText").find(c.refusal), std::string::npos) << globalString("doText");
        EXPECT_NE(globalString("doText").find(c.file), std::string::npos) << globalString("doText");
        EXPECT_EQ(globalString("loadType"), "nil");
        EXPECT_NE(globalString("loadMessage").find(c.refusal), std::string::npos) << globalString("loadMessage");
        EXPECT_EQ(globalNumber("runsAfterLoad"), 0);
    }
    // loadstring stays Lua's own, with or without a key.
    run("local f = loadstring('return 40 + 2') stringResult = f()");
    EXPECT_EQ(globalNumber("stringResult"), 42);
}

}  // namespace
}  // namespace stage::test
