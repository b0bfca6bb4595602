// Lua scripts drive the protobufl module through stagelua.
#include "ProtocPeer.h"

#include "support/RunLua.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace stage::test;

TEST(LuaProtobufl, ScriptPasses) {
    // Both files the script reads live in tmp, so it has to stay in scope until the run is over.
    TempDir tmp;
    std::string set = tmp.file("game.pb");
    ASSERT_TRUE(writeFile(set, fixtureDescriptorSet()));
    // f_uint64 below is 2^53 + 1, which a double cannot hold. Carried through one it would become
    // 9007199254740992, and the bytes would no longer match the reference.
    bool ok;
    // The reference encoding of the message the script builds.
    std::string ref = protocEncode("game.AllTypes",
                                   "f_double: 1.5 f_float: -2.25 f_int64: -9000000000 f_uint64: 9007199254740993 "
                                   "f_int32: -1 f_fixed64: 1234567890123 f_fixed32: 4000000000 f_bool: true "
                                   "f_string: \"h\\303\\251llo\" f_item { id: 7 name: \"sword\" } f_bytes: \"\\000\\001\" "
                                   "f_uint32: 4000000000 f_colour: BLUE f_sfixed32: -5 f_sfixed64: -6 f_sint32: -300 "
                                   "f_sint64: -9007199254740992 r_int32: [1, -1, 300] r_string: [\"a\", \"\"] "
                                   "r_item { id: 1 } r_item { id: 2 name: \"two\" } r_colour: [RED, BLUE] "
                                   "r_double: [0.5, 2] r_sint64: [-3, 3] p_int32: [4, 5, 6] p_fixed32: [1, 2] "
                                   "p_colour: [GREEN] inner { depth: 1 next { depth: 2 } }",
                                   &ok);
    ASSERT_TRUE(ok);
    std::string refFile = tmp.file("ref.bin");
    ASSERT_TRUE(writeFile(refFile, ref));
    // The script receives two arguments in this order: the descriptor set to register and the
    // reference bytes.
    LuaRun run = runLuaScript(std::string(stage::test::fixturesDir()) + "/../classes/pbc/lua/protobufl_test.lua", {set, refFile});
    EXPECT_EQ(run.status, 0) << run.output;
    // Status 0 alone is not enough: the ok line must be printed too, so a script that stops early
    // without an error still fails.
    EXPECT_NE(run.output.find("ok\n"), std::string::npos) << run.output;
}
