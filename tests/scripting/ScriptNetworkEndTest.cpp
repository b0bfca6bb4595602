// Scripts (stagelua) and games (stage-game) that end with transfers in flight: a request
// of the script request object, an update's download, or both. The end aborts them, runs
// none of their functions and waits for no reply, so every run exits with status 0; under
// the race detector no thread of the engine may still be inside the transfer or TLS
// library as the program exits and those libraries tear down (a report gives 66). The
// peers are on 127.0.0.1: the HTTP server's slow answer (/late/30: 30 s after the request)
// and its endless trickle (/trickle), and a silent peer that takes connections and never
// answers.
#include "support/EncipherScript.h"
#include "support/HttpPeer.h"
#include "support/LoopbackListener.h"
#include "support/RunLua.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include "stage/ScriptKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace stage::test {
namespace {

// Takes connections (the system's backlog does) and never reads or answers them.
class SilentPeer {
public:
    SilentPeer() : _fd(listenOnLoopback(&_port)) {}
    ~SilentPeer() {
        if (_fd >= 0) ::close(_fd);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    bool ok() const { return _fd >= 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    int _port = 0;
    int _fd = -1;
};

// What a script or a game starts before it ends: a request (its URL, or empty), an update
// (its version file and package URLs, or empty) into the storage folder.
const char* kStartTransfers = R"(
local function startTransfers(requestUrl, versionUrl, packageUrl, storage)
    if requestUrl ~= "" then
        local request = st.XMLHttpRequest:new()
        request:open("GET", requestUrl)
        request:registerScriptHandler(function(text) io.write("the reply came: ", text, "\n") end)
        request:send()
    end
    if versionUrl ~= "" then
        -- The request's worker reaches its transfer first: the update's check would
        -- otherwise often come before it and set the libraries up for it.
        if requestUrl ~= "" then require("socket").sleep(0.3) end
        local updater = st.AssetsManager:create(packageUrl, versionUrl, storage,
            function(code) io.write("the update failed: ", code, "\n") end,
            function() end,
            function() io.write("the update came\n") end)
        updater:retain()
        updater:update()  -- checks here, then downloads on its worker
    end
end
)";

// stagelua SCRIPT REQUEST_URL VERSION_URL PACKAGE_URL STORAGE [exit]: starts them and ends
// at once (with os.exit when asked).
const std::string kScript = std::string(kStartTransfers) + R"(
startTransfers(arg[1], arg[2], arg[3], arg[4])
io.write("started\n")
if arg[5] == "exit" then os.exit(0) end
)";

// The game: starts them in its first frame and runs until the host's frame count ends it.
const std::string kGame = std::string(kStartTransfers) + R"(
local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
startTransfers(os.getenv("STAGE_TEST_REQUEST_URL"), os.getenv("STAGE_TEST_VERSION_URL"),
               os.getenv("STAGE_TEST_PACKAGE_URL"), os.getenv("STAGE_TEST_STORAGE"))
)";

// No run may hear of a reply, a failure or a success: the end comes first.
void expectACleanEnd(const LuaRun& run, const std::string& what) {
    EXPECT_EQ(0, run.status) << what << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ThreadSanitizer")) << what << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("the reply came")) << what << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("the update")) << what << "\n" << run.output;
}

class ScriptNetworkEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(silent.ok());
        ASSERT_TRUE(writeFile(served.file("version"), "2.0\n"));
        ASSERT_TRUE(writeFile(dir.file("end.lua"), kScript));
    }
    // The updater's settings and storage go to folders of this run's own.
    LuaRun runScript(const std::string& name, const std::string& requestUrl, bool update,
                     const std::vector<std::string>& options, bool exit = false) {
        const std::string settings = dir.file(name + "/settings");
        std::filesystem::create_directories(dir.file(name + "/storage"));
        const ScopedEnv data("XDG_DATA_HOME", settings.c_str());
        const ScopedEnv caches("XDG_CACHE_HOME", settings.c_str());
        return runLuaScript(dir.file("end.lua"),
                            {requestUrl, update ? server.url("/files/version") : "",
                             update ? server.url("/late/30?" + name + ".zip") : "", dir.file(name + "/storage"),
                             exit ? "exit" : ""},
                            options);
    }

    TempDir dir;
    TempDir served;
    HttpPeer server{served.path()};
    SilentPeer silent;
};

const std::vector<std::string> kNoView = {};
const std::vector<std::string> kView = {"--view", "64x64"};

// Without a view the script's end is the program's exit; with one the director's end comes
// first; os.exit goes straight to the exit.
TEST_F(ScriptNetworkEnd, AScriptThatEndsWithItsFirstRequestOutExitsCleanly) {
    struct Case {
        const char* name;
        std::string url;
        std::vector<std::string> options;
        bool exit;
    };
    const std::vector<Case> cases = {
        {"slow", server.url("/late/30?slow"), kNoView, false},
        {"slow-view", server.url("/late/30?slow-view"), kView, false},
        {"slow-os-exit", server.url("/late/30?slow-os-exit"), kNoView, true},
        {"trickle", server.url("/trickle"), kNoView, false},
        {"silent", silent.url("/silent"), kNoView, false},
        {"silent-view", silent.url("/silent-view"), kView, false},
    };
    for (const Case& c : cases) expectACleanEnd(runScript(c.name, c.url, false, c.options, c.exit), c.name);
}

TEST_F(ScriptNetworkEnd, AScriptThatEndsWithAnUpdateDownloadOutExitsCleanly) {
    expectACleanEnd(runScript("download", "", true, kNoView), "the download alone");
    expectACleanEnd(runScript("download-and-request", server.url("/late/30?with-download"), true, kNoView),
                    "the download and a request");
    expectACleanEnd(runScript("download-view", silent.url("/silent"), true, kView), "both, with a view");
}

TEST_F(ScriptNetworkEnd, AGameThatEndsAfterAFewFramesWithARequestOutExitsCleanly) {
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), encipherScript(kGame, STAGE_SCRIPT_KEY)));
    struct Case {
        const char* name;
        std::string url;
        bool update;
    };
    const std::vector<Case> cases = {
        {"game-slow", server.url("/late/30?game-slow"), false},
        {"game-silent", silent.url("/game-silent"), false},
        {"game-slow-and-update", server.url("/late/30?game-with-download"), true},
    };
    for (const Case& c : cases) {
        const std::string run = c.name;
        const std::string settings = dir.file(run + "/settings");
        std::filesystem::create_directories(dir.file(run + "/storage"));
        const ScopedEnv data("XDG_DATA_HOME", settings.c_str());
        const ScopedEnv caches("XDG_CACHE_HOME", settings.c_str());
        const ScopedEnv request("STAGE_TEST_REQUEST_URL", c.url.c_str());
        const ScopedEnv version("STAGE_TEST_VERSION_URL", c.update ? server.url("/files/version").c_str() : "");
        const ScopedEnv package("STAGE_TEST_PACKAGE_URL",
                                c.update ? server.url("/late/30?" + run + ".zip").c_str() : "");
        const ScopedEnv storage("STAGE_TEST_STORAGE", dir.file(run + "/storage").c_str());
        expectACleanEnd(runGameHost({"--headless", "--frames", "30", "--game", dir.file("game"), "--writable",
                                     dir.file(run + "/writable")}),
                        c.name);
    }
}

}  // namespace
}  // namespace stage::test
