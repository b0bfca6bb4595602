// stagelua end to end: modules from search folders, plain and enciphered.
#include "support/EncipherScript.h"
#include "support/PrecompiledScript.h"
#include "support/ShellQuote.h"
#include "support/TempDir.h"

#include "stage/ScriptKey.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace stage::test {
namespace {

// Runs stagelua as a separate process and judges it only by its exit status and by what it prints.
// A test writes scripts into its own temporary folder, plain, enciphered or precompiled, and
// passes their folders, a key or a chunk of Lua on the command line. The helper builds a shell
// command, collects both output streams as one text and returns that with the status. Because the
// streams are merged, a test that compares the whole output also requires that no warning or error
// was printed.
struct Outcome {
    int status;
    std::string output;  // standard output and standard error
};

// Runs stagelua with the arguments, in workingFolder when one is given.
Outcome stagelua(const std::vector<std::string>& args, const std::string& workingFolder = "") {
    // The && keeps stagelua from running in the wrong folder: if cd fails, the shell's own failure
    // status comes back instead.
    std::string command = workingFolder.empty() ? "" : "cd " + shellQuote(workingFolder) + " && ";
    command += shellQuote(stage::test::stageluaPath());
    // Quoting keeps each argument whole, so Lua code with spaces, quotes and parentheses reaches
    // the program as a single argument.
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    command += " 2>&1";
    // The status starts at -1, which no exiting process can return, so a pipe that could not be
    // opened is never mistaken for a result.
    Outcome run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, got);
    // pclose waits for the shell to end, so it comes after the loop has read to the end of the
    // output; closing earlier could cut the program off while it still writes.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The tests also search the output for this text, to check that the key is never printed.
const std::string kKey = "test key for scripts";

// GoogleTest builds a new fixture object for each test, so the files of one test are not there for
// the next.
class StageluaTest : public ::testing::Test {
protected:
    // ASSERT_TRUE returns only from this helper: a failed write marks the test as failed, but the
    // test body goes on. Names may hold folders such as game/src, which no test makes beforehand.
    void write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(writeFile(dir.file(name), bytes)); }
    TempDir dir;
};

TEST_F(StageluaTest, RunsChunksAndFilesWithArguments) {
    // The script reads its arguments both ways, as ... and through the arg table. They arrive as
    // strings, and Lua's + turns '2' and '3' into numbers, which gives 5.
    write("script.lua", "local a, b = ... io.write(a, '+', b, '=', arg[1] + arg[2], '\\n')");
    Outcome chunk = stagelua({"-e", "io.write('chunk\\n')"});
    EXPECT_EQ(chunk.status, 0);
    EXPECT_EQ(chunk.output, "chunk\n");
    Outcome file = stagelua({dir.file("script.lua"), "2", "3"});
    EXPECT_EQ(file.status, 0) << file.output;
    EXPECT_EQ(file.output, "2+3=5\n");
}

TEST_F(StageluaTest, RequiresPlainModulesFromSearchFolders) {
    write("game/src/main.lua", "local util = require('app.util') io.write('main ', util.name, '\\n')");
    // The dot stays in the file name here: app.util is found as app.util.lua directly in the
    // search folder, not as app/util.lua.
    write("lib/app.util.lua", "return { name = 'util' }");
    Outcome run = stagelua({"--root", dir.file("game"), "--search", dir.file("lib"), "-r", "src/main"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "main util\n");
}

TEST_F(StageluaTest, RequiresEncipheredModulesWithTheKey) {
    write("game/src/main.lua", encipherScript("io.write('main ', require('app.util').name, '\\n')", kKey));
    write("game/app.util.lua", encipherScript("return { name = 'secret util' }", kKey));
    Outcome run = stagelua({"--key", kKey, "--root", dir.file("game"), "-r", "src/main.lua"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "main secret util\n");
    EXPECT_EQ(run.output.find(kKey), std::string::npos);

    // A file given directly is deciphered too.
    Outcome direct = stagelua({"--key", kKey, "--root", dir.file("game"), dir.file("game/src/main.lua")});
    EXPECT_EQ(direct.status, 0) << direct.output;
    EXPECT_EQ(direct.output, "main secret util\n");
}

TEST_F(StageluaTest, TheBuildKeyDeciphersShippedFiles) {
    write("game/m.lua", encipherScript("io.write('shipped\\n')", STAGE_SCRIPT_KEY));
    Outcome run = stagelua({"--build-key", "--root", dir.file("game"), "-r", "m"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "shipped\n");
}

TEST_F(StageluaTest, CompiledFileWinsOverSource) {
    write("early/m.lua", "io.write('source\\n')");
    // The source lies in the root folder and the .luac in a search folder, so the result shows
    // that the extension counts before the order of folders.
    write("late/m.luac", encipherScript("io.write('compiled\\n')", kKey));
    Outcome run = stagelua({"--key", kKey, "--root", dir.file("early"), "--search", dir.file("late"), "-r", "m"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "compiled\n");
}

TEST_F(StageluaTest, FilesThatDoNotDecipherFailNamingTheFile) {
    write("game/m.lua", encipherScript("io.write('never\\n')", "the wrong key"));
    Outcome run = stagelua({"--key", kKey, "--root", dir.file("game"), "-r", "m"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot decrypt 'm.lua'"), std::string::npos) << run.output;
    // Neither the script's text nor the key may show up in the error message.
    EXPECT_EQ(run.output.find("never"), std::string::npos);
    EXPECT_EQ(run.output.find(kKey), std::string::npos);
}

// A module file in the working folder that the loader refuses stops require with the
// refusal, whether the engine's lookup or the file searcher finds it; none of it runs.
TEST_F(StageluaTest, RefusedModulesInTheWorkingFolderNeverRun) {
    const std::string marker = dir.file("work/ran.txt");
    const std::string source = "local f = io.open('" + marker + "', 'w') f:write('ran') f:close() io.write('module ran\\n')";
    const std::string compiled = precompileScript(source, dir.path());
    // Makes sure the bytes really start with the mark of a precompiled chunk; with plain source
    // instead, the first two cases would not test the refusal they name.
    ASSERT_EQ(compiled.compare(0, 4, "\x1bLua"), 0) << "luac5.1 made no chunk";
    // The options go before -r m. The refusal tells the two lookups apart by the path it quotes:
    // 'm.lua' when the working folder is the game folder, './m.lua' when --root names another one.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        const char* refusal;
    } cases[] = {
        {"precompiled, the working folder as the game folder", compiled, {}, "cannot load 'm.lua': precompiled"},
        {"precompiled, another game folder", compiled, {"--root", dir.file("game")}, "cannot load './m.lua': precompiled"},
        {"plain with a key, another game folder", source, {"--key", kKey, "--root", dir.file("game")},
         "cannot decrypt './m.lua'"},
    };
    // Nothing requires this module; writing it makes the game folder that --root names exist.
    write("game/other.lua", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("work/m.lua", c.bytes);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-r", "m"});
        Outcome run = stagelua(args, dir.file("work"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(std::string("error loading module 'm' from file '")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.refusal), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("module ran"), std::string::npos) << run.output;
        // The script would leave this file as well as print, so a run is noticed even if its
        // output were lost.
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
    // Enciphered with the key, the same file loads from the working folder.
    write("work/m.lua", encipherScript(source, kKey));
    // This run comes last because it succeeds and creates the marker file, which the loop above
    // requires to be absent.
    Outcome run = stagelua({"--key", kKey, "--root", dir.file("game"), "-r", "m"}, dir.file("work"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "module ran\n");
}

TEST_F(StageluaTest, AViewLetsScriptsDriveFramesAndCountDrawCalls) {
    // One sprite-less scene: the frame draws nothing, so the last frame's count is 0.
    Outcome run = stagelua({"--view", "64x48", "-e",
                            "local d = st.Director:getInstance() d:runWithScene(st.Scene:create()) "
                            "d:mainLoop() d:mainLoop() local s = d:getWinSize() "
                            "io.write(s.width, 'x', s.height, ' ', stagelua.drawnBatches(), ' ', d:getTotalFrames(), '\\n')"});
    EXPECT_EQ(run.status, 0) << run.output;
    // The numbers are the window size, the batches drawn and the director's total frames: 64x48, 0
    // and 1 after the two mainLoop calls.
    EXPECT_NE(run.output.find("64x48 0 1"), std::string::npos) << run.output;
    // A missing height, a zero, a negative number, a third part and a width of 99999 are all
    // refused as command-line errors. Had the chunk run, the status would be 0.
    for (const char* size : {"64", "0x48", "64x-1", "64x48x2", "99999x2"})
        EXPECT_EQ(stagelua({"--view", size, "-e", "io.write('ran')"}).status, 2) << size;
    // The stagelua table exists only with --view; if it were there, the chunk would raise an error
    // and the status would be 1.
    EXPECT_EQ(stagelua({"-e", "if stagelua ~= nil then error('no view, no table') end"}).status, 0);
}

// Every pass of the view's director is one animation interval of simulated time later,
// however long it takes to draw: the scheduler's function sees exactly that step.
TEST_F(StageluaTest, EachPassOfTheViewIsOneFrameOfSimulatedTime) {
    Outcome run = stagelua({"--view", "32x32", "-e",
                            "local d = st.Director:getInstance() d:runWithScene(st.Scene:create()) "
                            "local steps = {} "
                            "d:getScheduler():scheduleScriptFunc(function(dt) steps[#steps + 1] = dt end, 0, false) "
                            "local function passes(n) for _ = 1, n do d:mainLoop() end end "
                            "passes(6) local sixtieths = #steps "
                            "d:setAnimationInterval(1 / 30) passes(3) "
                            "for _, dt in ipairs(steps) do io.write(string.format('%.6f ', dt)) end "
                            "io.write('| ', sixtieths, '\\n')"});
    EXPECT_EQ(run.status, 0) << run.output;
    // A pass that (re)starts the clock has no time; every other one is exactly one interval.
    EXPECT_EQ(run.output, "0.016667 0.016667 0.016667 0.016667 0.033333 0.033333 | 4\n");
}

// The audio engine a script used closes its device at exit, so the audio library reports
// nothing left open (OpenAL's null output runs here).
TEST_F(StageluaTest, TheAudioDeviceClosesAtExit) {
    const std::string tap = std::string(gameSourceDir()) + "/res/tap.wav";
    Outcome run = stagelua({"-e", "local id = st.SimpleAudioEngine:getInstance():playEffect('" + tap +
                                      "') io.write('effect ', tostring(id ~= 0), '\\n')"});
    EXPECT_EQ(run.status, 0) << run.output;
    // The exact comparison is what tests the closing: a complaint on standard error about an open
    // device would be added to this text and fail it.
    EXPECT_EQ(run.output, "effect true\n");
}

TEST_F(StageluaTest, BadCommandLinesAndErrors) {
    EXPECT_EQ(stagelua({"--key"}).status, 2);
    EXPECT_EQ(stagelua({"--no-such-option"}).status, 2);
    // A script file that does not exist counts as a bad command line, status 2, while Lua that
    // fails to compile or raises an error gives 1.
    EXPECT_EQ(stagelua({dir.file("missing.lua")}).status, 2);
    Outcome compile = stagelua({"-e", "this is not lua"});
    EXPECT_EQ(compile.status, 1);
    Outcome runtime = stagelua({"-e", "error('stopped here')"});
    EXPECT_EQ(runtime.status, 1);
    EXPECT_NE(runtime.output.find("stopped here"), std::string::npos);
    // A runtime error must print the Lua call stack along with its message.
    EXPECT_NE(runtime.output.find("stack traceback"), std::string::npos);
}

}  // namespace
}  // namespace stage::test
