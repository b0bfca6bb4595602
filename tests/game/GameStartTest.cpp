// The game's start: the order of its steps, the writable data folder first, script
// errors that do not stop it.
#include "linux/GameModules.h"
#include "linux/GameStart.h"
#include "support/EncipherScript.h"
#include "support/TempDir.h"

#include "stage/ScriptKey.h"
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "stage/extension/UpdateLock.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/TestPaths.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace stage::test {
namespace {

class GameStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(dir.file("game"));
        FileUtilsLinux::setWritableFolder(dir.file("writable"));
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        FileUtils::destroyInstance();
    }

    // A script file as the game ships it: enciphered with the build's key.
    void script(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(writeFile(dir.file(relative), encipherScript(text, STAGE_SCRIPT_KEY)));
    }
    void compatibilityScripts() {
        for (const char* name : {"DeprecatedEnum", "DeprecatedClass", "Deprecated"})
            script(std::string("game/stage/") + name + ".lua",
                   std::string("io.write('script ") + name + "\\n') io.flush()");
    }
    // Runs the start and returns what it wrote.
    std::string start(int platform = 4, bool* result = nullptr) {
        testing::internal::CaptureStdout();
        bool ran = runGameStart(platform);
        std::fflush(nullptr);
        if (result) *result = ran;
        return testing::internal::GetCapturedStdout();
    }
    // Each text must appear after the one before it.
    static void expectInOrder(const std::string& output, const std::vector<std::string>& texts) {
        size_t at = 0;
        for (const std::string& text : texts) {
            size_t found = output.find(text, at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << text << "\"\n" << output;
            at = found + text.size();
        }
    }

    TempDir dir;
};

TEST_F(GameStartTest, ModulesAndScriptsStartInOrder) {
    compatibilityScripts();
    script("game/src/main.lua",
           "io.write('main sees ', type(protobufl), ' ', type(net), ' ', type(lfs), '\\n') io.flush()");
    bool ran = false;
    std::string output = start(4, &ran);
    EXPECT_TRUE(ran);
    expectInOrder(output, {"stage: start: search path ", "/__data__/ first", "start: script engine installed",
                           "start: script key set", "script DeprecatedEnum\n", "start: ran stage/DeprecatedEnum.lua",
                           "script DeprecatedClass\n", "start: ran stage/DeprecatedClass.lua", "script Deprecated\n",
                           "start: ran stage/Deprecated.lua", "start: opened module protobufl",
                           "start: opened module net", "start: opened module utils", "start: opened module lfs",
                           "start: opened module c_bridge", "start: running src/main.lua",
                           "main sees table table table"});
}

TEST_F(GameStartTest, TheModuleListKeepsItsOrder) {
    int count = 0;
    const GameModule* modules = gameModules(&count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(modules[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"protobufl", "net", "utils", "lfs", "c_bridge"}));
}

TEST_F(GameStartTest, TheWritableDataFolderComesFirst) {
    compatibilityScripts();
    script("game/src/main.lua", "io.write('packaged main\\n') io.flush()");
    script("writable/__data__/src/main.lua", "io.write('downloaded main\\n') io.flush()");
    std::string output = start();
    EXPECT_NE(output.find("downloaded main"), std::string::npos) << output;
    EXPECT_EQ(output.find("packaged main"), std::string::npos) << output;
}

// An update of the data folder killed while it moved files: its new main script is in
// place, the one it replaced waits in the staging folder, the journal says "moving". The
// start puts the old one back before it runs a script from the folder.
TEST_F(GameStartTest, AnUpdateOfTheDataFolderCutShortIsRolledBackBeforeTheStartScriptRuns) {
    using namespace stage::extension;
    compatibilityScripts();
    script("game/src/main.lua", "io.write('packaged main\\n') io.flush()");
    const std::string data = dir.file("writable/__data__");
    script("writable/__data__/src/main.lua", "io.write('main of the update cut short\\n') io.flush()");
    script(std::string("writable/__data__/") + PackageInstall::stagingFolderName() + "/0.old",
           "io.write('main of the version before\\n') io.flush()");
    UpdateLock lock;
    ASSERT_EQ(lock.lock(data, true, false), UpdateLock::Result::LOCKED);
    lock.unlock();
    UpdateJournal journal;
    journal.version = "2";
    journal.moves.push_back({0, true, "src/main.lua"});
    const int folder = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_TRUE(journal.write(folder));
    ::close(folder);

    std::string output = start();
    expectInOrder(output, {"AssetsManager: an install was cut short; the files it replaced are put back",
                           "start: running src/main.lua", "main of the version before"});
    EXPECT_EQ(output.find("main of the update cut short"), std::string::npos) << output;
    EXPECT_NE(::access((data + "/" + UpdateJournal::fileName()).c_str(), F_OK), 0) << output;
}

// A FIFO where the data folder's journal is kept (another program's, or a crash's leavings)
// is no journal: the start removes it without opening it, which would wait for a writer for
// ever, and goes on to the start script.
TEST_F(GameStartTest, AFifoInThePlaceOfTheJournalDoesNotHoldTheStart) {
    using namespace stage::extension;
    compatibilityScripts();
    script("game/src/main.lua", "io.write('main ran\\n') io.flush()");
    const std::string data = dir.file("writable/__data__");
    ASSERT_TRUE(writeFile(data + "/keep.txt", "kept"));
    UpdateLock lock;
    ASSERT_EQ(lock.lock(data, true, false), UpdateLock::Result::LOCKED);
    lock.unlock();
    WatchedFifo fifo(data + "/" + UpdateJournal::fileName());
    ASSERT_TRUE(fifo.made());
    std::string output = start();
    EXPECT_FALSE(fifo.heldAReader()) << "the start waited on the FIFO";
    expectInOrder(output, {"start: running src/main.lua", "main ran"});
    EXPECT_NE(::access((data + "/" + UpdateJournal::fileName()).c_str(), F_OK), 0) << output;
    EXPECT_EQ("kept", readFile(data + "/keep.txt"));
}

TEST_F(GameStartTest, AScriptErrorReachesTheHandlerAndTheStartGoesOn) {
    compatibilityScripts();
    // The handler of a call is the one defined when the call begins: an earlier script's.
    script("game/stage/Deprecated.lua",
           "function __G__TRACKBACK__(m) io.write('handled: ', tostring(m), '\\n') io.flush() return m end");
    script("game/src/main.lua", "error('broken start')");
    bool ran = false;
    std::string output = start(4, &ran);
    EXPECT_TRUE(ran);
    expectInOrder(output, {"handled: ", "broken start"});
}

// Without a handler the start's own line is the one report of the error, with its
// traceback; later scripts still run.
TEST_F(GameStartTest, WithoutAHandlerAStartErrorIsLoggedOnceWithItsTraceback) {
    compatibilityScripts();
    script("game/stage/Deprecated.lua", "local function fail() error('broken compatibility') end fail()");
    script("game/src/main.lua", "io.write('main ran\\n') io.flush()");
    std::string output = start();
    expectInOrder(output, {"stage: start: stage/Deprecated.lua failed: ", "broken compatibility\nstack traceback:\n",
                           "in function 'fail'", "main ran"});
    EXPECT_EQ(output.find("broken compatibility"), output.rfind("broken compatibility")) << output;
    EXPECT_EQ(output.find("lua: error: "), std::string::npos) << output;
}

TEST_F(GameStartTest, KeysArePlatformsButNumberZero) {
    compatibilityScripts();
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), "io.write('plain text ran\\n') io.flush()"));
    std::string output = start(4);
    EXPECT_EQ(output.find("plain text ran"), std::string::npos) << output;
    TearDown();
    SetUp();
    output = start(0);
    EXPECT_EQ(output.find("start: script key set"), std::string::npos) << output;
    EXPECT_NE(output.find("plain text ran"), std::string::npos) << output;
}

// The game's own compatibility scripts run against the full script interface without an
// error, and the deprecated classes they complete are the stack's own.
TEST_F(GameStartTest, TheBundledCompatibilityScriptsRunWithoutErrors) {
    const std::string handler =
        "function __G__TRACKBACK__(m) io.write('compat error: ', tostring(m), '\\n') io.flush() return m end\n";
    for (const char* name : {"DeprecatedEnum", "DeprecatedClass", "Deprecated"}) {
        const std::string text = readFile(std::string(stage::test::gameSourceDir()) + "/stage/" + name + ".lua");
        ASSERT_FALSE(text.empty()) << name;
        script(std::string("game/stage/") + name + ".lua", std::string(name) == "DeprecatedEnum" ? handler + text : text);
    }
    script("game/src/main.lua",
           "io.write('loaded ', table.concat(stage_compat.loaded, ' '), '\\n') "
           "io.write('classes ', tolua.type(st.LabelBMFont:create()), ' ', tolua.type(STArray:create()), ' ', "
           "type(STPoint(1, 2)), ' ', type(kmGLLoadMatrix), '\\n') io.flush()");
    bool ran = false;
    std::string output = start(4, &ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(output.find("compat error"), std::string::npos) << output;
    expectInOrder(output, {"loaded DeprecatedEnum DeprecatedClass Deprecated\n",
                           "classes st.LabelBMFont STArray table function\n"});
}

TEST_F(GameStartTest, MissingScriptsDoNotStopTheStart) {
    bool ran = false;
    std::string output = start(4, &ran);
    EXPECT_TRUE(ran);
    expectInOrder(output, {"start: stage/DeprecatedEnum.lua is missing", "start: stage/DeprecatedClass.lua is missing",
                           "start: stage/Deprecated.lua is missing", "start: running src/main.lua",
                           "start: src/main.lua is missing"});
    EXPECT_EQ(output.find("start: ran "), std::string::npos) << output;
}

}  // namespace
}  // namespace stage::test
