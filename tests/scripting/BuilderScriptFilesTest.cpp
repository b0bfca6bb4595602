// Builder files read by a script in stagelua: the reader's load with its optional owner and
// parent size, a timeline callback named from the script, a sequence run after the script
// took an animated node out, and the proxy's cache, owner and callbacks (tests/scripting/lua/extension/builder_files_test.lua). The documents are
// written here into a folder the script gets as its resource root.

#include "support/RunLua.h"
#include "support/SbiWriter.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

bool writeDocument(const std::string& path, SbiWriter& writer) {
    const std::vector<unsigned char> bytes = writer.build();
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(BuilderScriptFiles, LoadCallbacksAndTheProxyFromAScript) {
    TempDir dir;
    // A layer half its parent's width and a tenth of its height, with one plain child.
    SbiWriter sized;
    sized.root.className = "STLayer";
    sized.root.properties = {{1, "contentSize", 0, SbiWriter::size(50, 10, 1)}};
    sized.root.children = {SbiWriter::Node()};
    ASSERT_TRUE(writeDocument(dir.file("sized.sbi"), sized));
    ASSERT_TRUE(writeDocument(dir.file("proxied.sbi"), sized));
    // A script-controlled document whose one sequence has a callback keyframe "hit" and
    // turns the root's one child.
    SbiWriter cue;
    cue.jsControlled = true;
    cue.sequences = {{1.0f, "cue", 0, -1, {{0.05f, "hit", 1}}, {}}};
    SbiWriter::Timeline turn;
    turn.properties = {{"rotation", 5, {{0.0f, 1, 0, SbiWriter::real(0)}, {1.0f, 1, 0, SbiWriter::real(90)}}}};
    SbiWriter::Node turning;
    turning.timelines = {turn};
    cue.root.children = {turning};
    ASSERT_TRUE(writeDocument(dir.file("cue.sbi"), cue));
    ASSERT_TRUE(writeFile(dir.file("junk.sbi"), "not a builder document"));

    const LuaRun run = runLuaScript(std::string(luaScriptsDir()) + "/extension/builder_files_test.lua", {dir.path()},
                                    {"--view", "480x320", "--root", dir.path()});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("builder files: ok\n")) << run.output;
}

}  // namespace
}  // namespace stage::test
