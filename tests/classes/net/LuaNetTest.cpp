// Lua scripts drive the net module against the local game server, through stagelua.
#include "GameServer.h"
#include "support/RunLua.h"

#include "../pbc/ProtocPeer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace stage::test;

namespace {

const std::string kScripts = std::string(stage::test::fixturesDir()) + "/../classes/net/lua/";

class LuaNet : public ::testing::TestWithParam<const char*> {};

TEST_P(LuaNet, ScriptPasses) {
    GameServer server;
    ASSERT_TRUE(server.ok());
    TempDir tmp;
    std::string set = tmp.file("game.pb");
    ASSERT_TRUE(writeFile(set, fixtureDescriptorSet()));
    LuaRun run = runLuaScript(kScripts + GetParam(), {std::to_string(server.port()), set});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok\n"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaNet,
                         ::testing::Values("requests_test.lua", "failures_test.lua", "handles_test.lua",
                                           "handler_changes_test.lua"));

}  // namespace
