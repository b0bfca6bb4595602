// Lua scripts drive the net module against the local game server, through stagelua.
#include "GameServer.h"
#include "support/RunLua.h"

#include "../pbc/ProtocPeer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace stage::test;

namespace {

const std::string kScripts = std::string(stage::test::fixturesDir()) + "/../classes/net/lua/";

// A script and what its run must print besides "ok": an error in a reply function goes
// to the log with the calls it passed through, and the net goes on; connects and
// failures are log lines of the host's form.
struct NetScript {
    const char* file;
    std::vector<std::string> printed;
};

void PrintTo(const NetScript& script, std::ostream* os) { *os << script.file; }

class LuaNet : public ::testing::TestWithParam<NetScript> {};

TEST_P(LuaNet, ScriptPasses) {
    GameServer server;
    ASSERT_TRUE(server.ok());
    TempDir tmp;
    std::string set = tmp.file("game.pb");
    ASSERT_TRUE(writeFile(set, fixtureDescriptorSet()));
    LuaRun run = runLuaScript(kScripts + GetParam().file, {std::to_string(server.port()), set});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok\n"), std::string::npos) << run.output;
    for (const std::string& text : GetParam().printed)
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LuaNet,
    ::testing::Values(NetScript{"requests_test.lua",
                                {"\nstage: recv_cb err : ", "requests_test.lua:83: boom\nstack traceback:\n\t",
                                 "requests_test.lua:83: in function <",
                                 "\nstage: net_connect connect succeed conn : 0x"}},
                      NetScript{"failures_test.lua",
                                {"\nstage: recv failed. errcode : -10\n", "\nstage: recv failed. errcode : -14\n",
                                 "\nstage: recv failed. errcode : -12\n",
                                 "\nstage: dial failed. errcode : 111\n"}},
                      NetScript{"handles_test.lua", {}},
                      NetScript{"handler_changes_test.lua", {}}));

}  // namespace
