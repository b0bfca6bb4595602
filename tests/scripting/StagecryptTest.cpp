// stagecrypt makes the files the loader deciphers: the bundled game depends on it.
#include "support/TempDir.h"

#include "stage/ScriptKey.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace stage::test {
namespace {

int stagecrypt(const std::string& args) {
    int status = std::system((std::string(stage::test::stagecryptPath()) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string decipher(const std::string& data, const std::string& key) {
    unsigned int length = 0;
    unsigned char* text =
        xxtea_decrypt(reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())),
                      static_cast<unsigned int>(data.size()),
                      reinterpret_cast<unsigned char*>(const_cast<char*>(key.data())),
                      static_cast<unsigned int>(key.size()), &length);
    if (!text) return "<not deciphered>";
    std::string plain(reinterpret_cast<char*>(text), length);
    std::free(text);
    return plain;
}

TEST(StagecryptTest, EnciphersWithTheBuildKeyOrAGivenOne) {
    TempDir dir;
    for (const std::string& text : std::vector<std::string>{"x", "io.write('hello')\n", std::string(1000, 'z')}) {
        ASSERT_TRUE(writeFile(dir.file("in.lua"), text));
        ASSERT_EQ(stagecrypt("--build-key " + dir.file("in.lua") + " " + dir.file("out.lua")), 0);
        EXPECT_EQ(decipher(readFile(dir.file("out.lua")), STAGE_SCRIPT_KEY), text);
        ASSERT_EQ(stagecrypt("--key other " + dir.file("in.lua") + " " + dir.file("other.lua")), 0);
        EXPECT_EQ(decipher(readFile(dir.file("other.lua")), "other"), text);
    }
}

TEST(StagecryptTest, BadCommandLinesAndFiles) {
    TempDir dir;
    EXPECT_EQ(stagecrypt(""), 2);
    EXPECT_EQ(stagecrypt("--build-key only-one"), 2);
    EXPECT_EQ(stagecrypt("--key '' a b"), 2);
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("missing.lua") + " " + dir.file("out.lua")), 1);
    ASSERT_TRUE(writeFile(dir.file("empty.lua"), ""));
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("empty.lua") + " " + dir.file("out.lua")), 1);
    ASSERT_TRUE(writeFile(dir.file("in.lua"), "return 1"));
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("in.lua") + " " + dir.file("no/such/folder/out.lua")), 1);
}

}  // namespace
}  // namespace stage::test
