// The messages the utils module writes to standard output as they are (no log prefix, no
// line end), which the script reference and the guide quote.
#include "classes/utils/binding/lua_utils.h"
#include "support/TempDir.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs chunk on a state with the utils module; returns what it wrote to standard output.
std::string outputOf(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_utils(L);
    lua_settop(L, 0);
    testing::internal::CaptureStdout();
    const int status = luaL_dostring(L, chunk.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << (status ? lua_tostring(L, -1) : "");
    lua_close(L);
    return out;
}

TEST(UtilsOutputTest, MessagesGoOutAsTheyAreWithoutALineEnd) {
    stage::test::TempDir tmp;
    const std::string missing = tmp.file("no/parent");
    struct Case {
        std::string chunk;
        std::string printed;
    } cases[] = {
        {"assert(utils.utf8_iter('\\128', 0) == nil)", "utf8_iter invalid utf-8 str."},
        {"assert(utils.utf8_iter('\\228\\184', 0) == nil)", "utf8_iter invalid utf-8 str."},
        {"assert(utils.utf8_iter('a', 1) == nil)", ""},  // the end of the string says nothing
        {"assert(utils.create_dir('" + missing + "') == 'create dir fialed error : 2')",
         "create dir fialed error : 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(outputOf(c.chunk), c.printed) << c.chunk;
}

}  // namespace
