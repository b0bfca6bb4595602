// The script request object and script sockets, run in stagelua against the local HTTP
// server and the WebSocket script peer (tests/scripting/lua/network).
#include "support/HttpPeer.h"
#include "support/PeerProcess.h"
#include "support/RunLua.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
