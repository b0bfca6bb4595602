// The script request object and script sockets, run in stagelua (and a game in
// stage-game) against the local HTTP server and the WebSocket peers
// (tests/scripting/lua/network).
#include "support/ClosedPort.h"
#include "support/EncipherScript.h"
#include "support/HttpPeer.h"
#include "support/PeerProcess.h"
#include "support/RunLua.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include "stage/ScriptKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string networkScript(const char* name) {
    return std::string(stage::test::luaScriptsDir()) + "/network/" + name;
}

// A headless view for frames, and the shared helpers on the module path.
const std::vector<std::string> kHeadlessView = {"--view", "64x64", "--path",
                                                std::string(stage::test::luaScriptsDir()) + "/network"};

TEST(ScriptXmlHttpRequest, RepliesHeadersBodiesAndRefusedInput) {
    stage::test::HttpPeer server;
    ASSERT_TRUE(server.ok());
    const stage::test::LuaRun run = stage::test::runLuaScript(networkScript("xhr_test.lua"), {server.url("")}, kHeadlessView);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ok\n")) << run.output;
}

TEST(ScriptWebSocket, MessagesStatesHandlersAndErrors) {
    stage::test::PeerProcess peer(std::string(stage::test::peersDir()) + "/ws_echo_server.py", {"--script"});
    ASSERT_TRUE(peer.ok());
    // A TLS server whose self-signed certificate nobody trusts.
    const std::string dir = std::string(stage::test::testTmpDir()) + "/script_websocket_tls";
    const std::string make = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && openssl req -x509 -newkey rsa:2048 "
                             "-nodes -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' -days 2 "
                             "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(make.c_str()));
    stage::test::PeerProcess untrusted(std::string(stage::test::peersDir()) + "/ws_echo_server.py",
                                       {"--cert=" + dir + "/cert.pem", "--key=" + dir + "/key.pem"});
    ASSERT_TRUE(untrusted.ok());
    const stage::test::LuaRun run = stage::test::runLuaScript(
        networkScript("websocket_test.lua"),
        {"ws://127.0.0.1:" + std::to_string(peer.port()) + "/", "wss://127.0.0.1:" + std::to_string(untrusted.port()) + "/"},
        kHeadlessView);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ok\n")) << run.output;
}

std::string peer(const char* name) { return std::string(stage::test::peersDir()) + "/" + name; }

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// How the reporting peer tells of a text it received.
std::string textLine(const std::string& text) {
    return "text " + std::to_string(text.size()) + " " + hex(text);
}

// Messages sent right before close() reach the peer, then a normal close, though the socket
// is collected at once; a peer that never reads holds neither close() nor the frames (nor
// the script's end); a failed connection calls the close function once, in state 3; and a
// socket left open when the script ends sends its last message, then a normal close.
TEST(ScriptWebSocket, EndingsSendWhatWasQueuedThenANormalClose) {
    stage::test::PeerProcess reporter(peer("ws_echo_server.py"), {"--report"});
    ASSERT_TRUE(reporter.ok());
    stage::test::PeerProcess deaf(peer("ws_raw_peer.py"), {"--script=deaf"});
    ASSERT_TRUE(deaf.ok());
    const stage::test::ClosedPort refused;
    ASSERT_GT(refused.port, 0);
    const stage::test::LuaRun run = stage::test::runLuaScript(
        networkScript("websocket_close_test.lua"),
        {"ws://127.0.0.1:" + std::to_string(reporter.port()), "ws://127.0.0.1:" + std::to_string(deaf.port()) + "/",
         "ws://127.0.0.1:" + std::to_string(refused.port) + "/"},
        kHeadlessView);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ok\n")) << run.output;
    const std::vector<std::string> two = {"OPEN", textLine("score 10"), textLine("bye"), "CLOSED 1000"};
    EXPECT_EQ(reporter.readLinesOf("/two ", "CLOSED"), two);
    const std::vector<std::string> last = {"OPEN", textLine("last words"), "CLOSED 1000"};
    EXPECT_EQ(reporter.readLinesOf("/last ", "CLOSED"), last);
}

// A game that ends with a socket open (the script's collector closes it as the game goes):
// the peer has its last messages, then a normal close.
TEST(ScriptWebSocket, AGameThatEndsWithASocketOpenClosesItNormally) {
    stage::test::PeerProcess reporter(peer("ws_echo_server.py"), {"--report"});
    ASSERT_TRUE(reporter.ok());
    stage::test::TempDir dir;
    const char* game =
        "local director = st.Director:getInstance()\n"
        "director:runWithScene(st.Scene:create())\n"
        "local ws = st.WebSocket:create(os.getenv('STAGE_TEST_WS_URL'))\n"
        "ws:registerScriptHandler(function()\n"
        "    ws:sendString('score 10')\n"
        "    ws:sendString('bye')\n"
        "    director:endToLua()\n"
        "end, 0)\n";
    ASSERT_TRUE(stage::test::writeFile(dir.file("game/src/main.lua"), stage::test::encipherScript(game, STAGE_SCRIPT_KEY)));
    const stage::test::ScopedEnv url("STAGE_TEST_WS_URL",
                                     ("ws://127.0.0.1:" + std::to_string(reporter.port()) + "/game").c_str());
    // The frame limit only ends a game whose socket never opens.
    const stage::test::LuaRun run = stage::test::runGameHost(
        {"--headless", "--frames", "1000000", "--game", dir.file("game"), "--writable", dir.file("writable")});
    EXPECT_EQ(0, run.status) << run.output;
    const std::vector<std::string> seen = {"OPEN", textLine("score 10"), textLine("bye"), "CLOSED 1000"};
    EXPECT_EQ(reporter.readLinesOf("/game ", "CLOSED"), seen) << run.output;
}

// A script that exits (os.exit) with a socket open, so that nothing lets go of it: the peer
// has its last message, then a normal close, as when the script's end collects the socket.
TEST(ScriptWebSocket, AScriptThatExitsWithASocketOpenClosesItNormally) {
    stage::test::PeerProcess reporter(peer("ws_echo_server.py"), {"--report"});
    ASSERT_TRUE(reporter.ok());
    stage::test::TempDir dir;
    ASSERT_TRUE(stage::test::writeFile(dir.file("exit.lua"),
                                       "local support = require('net_support')\n"
                                       "local ws = st.WebSocket:create(arg[1])\n"
                                       "local opened = false\n"
                                       "ws:registerScriptHandler(function() opened = true end, 0)\n"
                                       "support.frameUntil(function() return opened end)\n"
                                       "ws:sendString('last words')\n"
                                       "os.exit(0)\n"));
    const stage::test::LuaRun run = stage::test::runLuaScript(
        dir.file("exit.lua"), {"ws://127.0.0.1:" + std::to_string(reporter.port()) + "/exit"}, kHeadlessView);
    EXPECT_EQ(0, run.status) << run.output;
    const std::vector<std::string> seen = {"OPEN", textLine("last words"), "CLOSED 1000"};
    EXPECT_EQ(reporter.readLinesOf("/exit ", "CLOSED"), seen) << run.output;
}

}  // namespace
