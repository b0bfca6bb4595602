// Scripts (stagelua) and games (stage-game) that end with transfers in flight: a request
// of the script request object, an update's download, both, or the account platform's
// passport request. The end aborts them, runs none of their functions and waits for no
// reply, so every run exits with status 0; under the race detector no thread of the engine
// may still be inside the transfer or TLS library as the program exits and those libraries
// tear down (a report gives 66). The peers are on 127.0.0.1: the HTTP server's slow answer
// (/late/30: 30 s after the request), its endless trickle (/trickle) and stream (/stream/,
// the passport's), a silent peer that takes connections and never answers, and a name
// server that takes lookups and never answers (in a network of the run's own).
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
#include <thread>
#include <vector>

#include <sys/stat.h>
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

// stagelua SCRIPT URL ASKED [exit]: a request whose host's name is being looked up when the
// script ends, once the file ASKED says that the name server has the query.
const char* kLookupScript = R"(
local request = st.XMLHttpRequest:new()
request:open("GET", arg[1])
request:registerScriptHandler(function(text) io.write("the reply came: ", text, "\n") end)
request:send()
local socket = require("socket")
local limit = socket.gettime() + 120
while true do
    local asked = io.open(arg[2])
    if asked then asked:close() break end
    assert(socket.gettime() < limit, "the name server was never asked")
    socket.sleep(0.01)
end
io.write("started\n")
if arg[3] == "exit" then os.exit(0) end
)";

// The game: a request of the script request object first when STAGE_TEST_REQUEST_URL names
// one (the transfer library then starts before the account platform's objects are made),
// then the platform's automatic login with the saved account (a passport request); once the
// file STAGE_TEST_UNDER_WAY says that the passport request is under way, 30 frames more, a
// few milliseconds apart (what the passport sends meanwhile comes in), then the director's
// end, or os.exit when STAGE_TEST_END is "exit".
const char* kPassportGame = R"(
local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
local first = os.getenv("STAGE_TEST_REQUEST_URL") or ""
if first ~= "" then
    local request = st.XMLHttpRequest:new()
    request:open("GET", first)
    request:send()
end
c_bridge.call("User", "init", {appid = "1001", appkey = "Key9"})
c_bridge.call("User", "login")
local socket = require("socket")
local left = nil  -- frames to the end, once the request is under way
director:getScheduler():scheduleScriptFunc(function()
    if not left then
        local underWay = io.open(os.getenv("STAGE_TEST_UNDER_WAY"))
        if not underWay then return end
        underWay:close()
        left = 30
    end
    socket.sleep(0.005)
    left = left - 1
    if left ~= 0 then return end
    io.write("started\n")
    if os.getenv("STAGE_TEST_END") == "exit" then os.exit(0) end
    director:endToLua()
end, 0, false)
)";

// A player who logged in on this device before: one saved account in the user defaults'
// store, the digest of its password in the keyring.
bool writeSavedAccount(const std::string& writable) {
    return writeFile(writable + "/UserDefault.store",
                     "stage-user-defaults 1\n"
                     "b\tupdatedata_1.0.0\t1\n"
                     "s\tuserarray\t[{\"yjtype\":2,\"yjacc\":\"13800000000\",\"yjname\":\"player\"}]\n"
                     "b\tuserislogout\t0\n"
                     "s\tuserimgpath\t\n") &&
           writeFile(writable + "/keyring/passport", "{\"13800000000\":\"E10ADC3949BA59ABBE56E057F20F883E\"}") &&
           ::chmod((writable + "/keyring").c_str(), 0700) == 0 && ::chmod((writable + "/keyring/passport").c_str(), 0600) == 0;
}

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

    // The game of kPassportGame in dir/passport, its passport at `base`.
    void writePassportGame(const std::string& base) {
        ASSERT_TRUE(writeFile(dir.file("passport/src/main.lua"), encipherScript(kPassportGame, STAGE_SCRIPT_KEY)));
        ASSERT_TRUE(writeFile(dir.file("passport/Info.plist"),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                              "  <key>PassportBaseURL</key>\n  <string>" + base + "</string>\n</dict>\n</plist>\n"));
    }
    // Its host's arguments for one run, with the run's own writable folder.
    std::vector<std::string> passportGameArgs(const std::string& run) {
        return {"--headless", "--frames", "100000", "--game", dir.file("passport"), "--writable",
                dir.file(run + "/writable")};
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

// The script runs in a network of its own, whose name server takes the lookup of the
// request's host and never answers. The end gives the lookup up (its own thread ends when
// it does): the worker returns at once, and none is left in the transfer library, waiting
// for the lookup, as the program exits.
TEST_F(ScriptNetworkEnd, AScriptThatEndsWhileItsRequestsHostIsLookedUpExitsCleanly) {
    ASSERT_TRUE(writeFile(dir.file("lookup.lua"), kLookupScript));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool exit;
    };
    const std::vector<Case> cases = {
        {"lookup", kNoView, false},
        {"lookup-view", kView, false},
        {"lookup-os-exit", kNoView, true},
    };
    for (const Case& c : cases) {
        const std::string asked = dir.file(std::string(c.name) + ".asked");
        const LuaRun run = runLuaScriptWithSilentNames(
            dir.file("lookup.lua"), {std::string("http://slow-lookup.test/") + c.name, asked, c.exit ? "exit" : ""},
            c.options, asked);
        if (run.status == kNoPrivateNetwork) GTEST_SKIP() << "no network namespace of its own here";
        expectACleanEnd(run, c.name);
        EXPECT_NE(std::string::npos, run.output.find("started")) << c.name << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("still busy at the end")) << c.name << "\n" << run.output;
    }
}

// The same for the account platform's passport request in a game: the end (the director's,
// or os.exit) gives its lookup up, and the platform's request, let go of as the login
// screen goes, waits for no lookup either.
TEST_F(ScriptNetworkEnd, AGameThatEndsWhileItsPassportsHostIsLookedUpExitsCleanly) {
    writePassportGame("https://slow-lookup.test/api/");
    for (const char* end : {"director", "exit"}) {
        const std::string run = std::string("lookup-") + end;
        ASSERT_TRUE(writeSavedAccount(dir.file(run + "/writable")));
        const std::string asked = dir.file(run + ".asked");
        const ScopedEnv underWay("STAGE_TEST_UNDER_WAY", asked.c_str());
        const ScopedEnv how("STAGE_TEST_END", end);
        const LuaRun game = runGameHostWithSilentNames(passportGameArgs(run), asked);
        if (game.status == kNoPrivateNetwork) GTEST_SKIP() << "no network namespace of its own here";
        expectACleanEnd(game, run);
        EXPECT_NE(std::string::npos, game.output.find("started")) << run << "\n" << game.output;
        EXPECT_EQ(std::string::npos, game.output.find("still busy at the end")) << run << "\n" << game.output;
    }
}

// A game that sent a request of its own before it opened the account platform exits while
// the passport streams its reply: the platform's main loop, made after the transfer library
// started, is still there for the passport request's worker, which posts each piece of the
// reply to it until the end of the workers.
TEST_F(ScriptNetworkEnd, AGameThatExitsWhileItsPassportsReplyStreamsExitsCleanly) {
    writePassportGame(server.url("/stream/"));
    ASSERT_TRUE(writeSavedAccount(dir.file("streamed/writable")));
    const std::string streaming = dir.file("streamed.under-way");
    const std::string first = server.url("/late/30?first");
    const ScopedEnv request("STAGE_TEST_REQUEST_URL", first.c_str());
    const ScopedEnv underWay("STAGE_TEST_UNDER_WAY", streaming.c_str());
    const ScopedEnv how("STAGE_TEST_END", "exit");
    std::thread watcher([&] {
        for (std::string line = server.readLine(); !line.empty(); line = server.readLine()) {
            if (line.rfind("STREAM /stream/login/?", 0) == 0 && line.find(" started") != std::string::npos) {
                writeFile(streaming, "");
                return;
            }
        }
    });
    const LuaRun game = runGameHost(passportGameArgs("streamed"));
    watcher.join();
    expectACleanEnd(game, "streamed");
    EXPECT_NE(std::string::npos, game.output.find("started")) << game.output;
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
