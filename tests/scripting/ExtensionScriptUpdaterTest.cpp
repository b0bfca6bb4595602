// Updaters made by scripts and neither retained nor added to the scene: the frame's pool
// lets go of them while their worker or their posted events still run. Each must stay
// alive until its last event and go after it (the sanitizer build reports any use after
// that). The peer is a local HTTP server on 127.0.0.1.

#include "LuaChunks.h"
#include "support/HttpPeer.h"
#include "support/MainThreadPump.h"
#include "support/RunLua.h"
#include "support/ScopedEnv.h"
#include "support/SettingsFolder.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ZipPackage.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

class ExtensionScriptUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        useSettingsFolder(settings.path());
        ASSERT_TRUE(writeFile(served.file("version"), "2.0\n"));
        ASSERT_TRUE(writeFile(served.file("pkg.zip"), "no archive"));
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        useSettingsFolder("");
    }

    lua_State* L() const { return engine->getLuaStack()->getLuaState(); }
    // The frame ends: the pool lets go of everything made in it.
    void endFrame() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // The script's object still holds its engine object.
    bool alive(const char* global) {
        return evalLuaChunk(L(), std::string("return tolua.isnull(") + global + ")") == "false";
    }

    TempDir settings;
    TempDir served;
    TempDir storage;
    HttpPeer server{served.path()};
    LuaEngine* engine = nullptr;
};

TEST_F(ExtensionScriptUpdaterTest, AnUpdaterLivesThroughItsWorkerAndGoesAfterItsLastEvent) {
    // The version is new, the package downloads but is no archive: the worker posts the
    // download's events and its last error.
    runLuaChunk(L(), "updater = st.AssetsManager:create('" + server.url("/files/pkg.zip") + "', '" +
                         server.url("/files/version") + "', '" + storage.path() +
                         "', function() end, function() end, function() end)\n"
                         "updater:update()\n");
    endFrame();
    EXPECT_TRUE(alive("updater")) << "the worker holds the updater the script let go of";
    EXPECT_TRUE(pumpMainThreadUntil([&] { return !alive("updater"); }));
}

TEST_F(ExtensionScriptUpdaterTest, AnUpdaterMadeByNewLivesUntilItsCheckEventRuns) {
    // No version file: update() ends at the check, whose event runs a frame later.
    runLuaChunk(L(), "updater = st.AssetsManager:new('" + server.url("/files/pkg.zip") + "', '" +
                         server.url("/files/none") + "')\n"
                         "updater:update()\n");
    endFrame();
    EXPECT_TRUE(alive("updater"));
    EXPECT_TRUE(pumpMainThreadUntil([&] { return !alive("updater"); }));
}

TEST_F(ExtensionScriptUpdaterTest, ACheckCalledByTheScriptHoldsTheUpdaterForItsEvent) {
    runLuaChunk(L(), "checked = st.AssetsManager:new('', '" + server.url("/files/none") + "')\n"
                     "result = checked:checkUpdate()\n"
                     "same = st.AssetsManager:new('', '" + server.url("/files/version") + "')\n"
                     "same:deleteVersion()\n"
                     "newer = same:checkUpdate()\n");
    EXPECT_EQ("false true", evalLuaChunk(L(), "return result, newer"));
    endFrame();
    EXPECT_TRUE(alive("checked")) << "the failed check's event is still to run";
    EXPECT_TRUE(pumpMainThreadUntil([&] { return !alive("checked"); }));
    EXPECT_FALSE(alive("same")) << "a check that found a new version posts nothing";
}

// The script's delegate driven by real downloads: the check runs on the script's thread, so
// the server is another process. Its settings go to a folder of the test's own.
TEST_F(ExtensionScriptUpdaterTest, AScriptDelegateHearsProgressSuccessAndFailures) {
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
    ASSERT_TRUE(writePackage(served.file("refused.zip"), {{"../outside.txt", "evil"}}));
    ASSERT_TRUE(writeFile(served.file("nozip.zip"), "<html>no archive</html>"));
    ScopedEnv data("XDG_DATA_HOME", settings.path().c_str());
    ScopedEnv caches("XDG_CACHE_HOME", settings.path().c_str());
    const LuaRun run = runLuaScript(std::string(luaScriptsDir()) + "/extension/updater_events_test.lua",
                                    {server.url(""), storage.path()}, {"--view", "64x64"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("updater events: ok\n")) << run.output;
    EXPECT_EQ("beta", readFile(storage.file("sub/b.txt")));
}

}  // namespace
}  // namespace stage::test
