// stagecrypt makes the files the loader deciphers: the bundled game depends on it.
#include "support/TempDir.h"

#include "stage/ScriptKey.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"
#include "support/ChildProcess.h"
#include "support/FileMode.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace stage::test {
namespace {

int stagecrypt(const std::string& args) {
    int status = std::system((std::string(stage::test::stagecryptPath()) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CryptRun {
    int status = -1;
    std::string output;  // standard output and error
};

CryptRun stagecryptOutput(const std::string& args) {
    CryptRun run;
    FILE* pipe = popen((std::string(stage::test::stagecryptPath()) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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

// The one-file form writes beside OUT and renames: stopped at any byte of its write (the
// file-size limit kills it there, or fails the write as a full disk would), it leaves the
// old OUT as it was, and the next run puts the new one in place and leaves nothing else.
TEST(StagecryptTest, OutIsTheOldBytesOrTheNewWhereverTheToolStops) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 256 * 1024; ++i) text += "local v" + std::to_string(i) + " = " + std::to_string(i * 7) + "\n";
    ASSERT_TRUE(writeFile(dir.file("old.lua"), "return 'old'\n"));
    ASSERT_TRUE(writeFile(dir.file("in.lua"), text));
    ASSERT_EQ(stagecrypt("--build-key " + dir.file("old.lua") + " " + dir.file("out.luac")), 0);
    const std::string old = readFile(dir.file("out.luac"));
    const std::string program = stage::test::stagecryptPath();
    const std::vector<std::string> args = {program, "--build-key", dir.file("in.lua"), dir.file("out.luac")};
    for (size_t limit = 0; limit < text.size(); limit += text.size() / 40 + 1) {
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(std::to_string(limit) + (killed ? " killed" : " failed"));
            const int status = runInChild([&] {
                limitFileSize(limit, killed);
                // Standard output and error go nowhere: the message of a failed write is not
                // what this test is about.
                std::freopen("/dev/null", "w", stderr);
                std::vector<char*> argv;
                for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
                argv.push_back(nullptr);
                ::execv(program.c_str(), argv.data());
                return 127;
            });
            if (killed)
                EXPECT_EQ(signalOf(status), SIGXFSZ) << status;
            else
                EXPECT_EQ(exitCodeOf(status), 1) << status;
            const std::string now = readFile(dir.file("out.luac"));
            EXPECT_TRUE(now == old) << "OUT holds " << now.size() << " bytes of " << old.size();
        }
    }
    ASSERT_EQ(stagecrypt("--build-key " + dir.file("in.lua") + " " + dir.file("out.luac")), 0);
    EXPECT_EQ(decipher(readFile(dir.file("out.luac")), STAGE_SCRIPT_KEY), text);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.lua", "old.lua", "out.luac"}));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// stagecrypt --build-key IN OUT in a process of its own, its output going nowhere.
pid_t startStagecrypt(const std::string& in, const std::string& out) {
    const std::string program = stage::test::stagecryptPath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(program.c_str(), program.c_str(), "--build-key", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid, int options = 0) {
    int status = 0;
    while (::waitpid(pid, &status, options) < 0 && errno == EINTR) {
    }
    return status;
}

// Two runs at once on one OUT: the first is stopped while it writes (a file of its own has
// appeared beside OUT), the second runs whole meanwhile, then the first goes on. Neither
// writes into the other's file: both succeed, OUT holds the second's bytes whole, then the
// first's, and nothing else is left beside it.
TEST(StagecryptTest, TwoRunsAtOnceOnOneOutLeaveItWhole) {
    TempDir dir;
    std::string first, second;
    for (int i = 0; first.size() < 4 * 1024 * 1024; ++i) first += "local a" + std::to_string(i) + " = 1\n";
    for (int i = 0; second.size() < 1024 * 1024; ++i) second += "local b" + std::to_string(i) + " = 2\n";
    ASSERT_TRUE(writeFile(dir.file("first.lua"), first));
    ASSERT_TRUE(writeFile(dir.file("second.lua"), second));
    const std::vector<std::string> sources = {"first.lua", "second.lua"};
    const std::string out = dir.file("out.luac");
    bool caught = false;
    for (int attempt = 0; !caught && attempt < 50; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::filesystem::remove(out);
        const pid_t pid = startStagecrypt(dir.file("first.lua"), out);
        ASSERT_GT(pid, 0);
        // Stopped as soon as its file shows.
        std::string partial;
        int status = 0;
        while (partial.empty() && ::waitpid(pid, &status, WNOHANG) == 0) {
            for (const std::string& name : namesIn(dir.path()))
                if (name != "out.luac" && std::find(sources.begin(), sources.end(), name) == sources.end()) partial = name;
        }
        if (partial.empty()) continue;  // it ended first
        ::kill(pid, SIGSTOP);
        status = waitFor(pid, WUNTRACED);
        if (WIFSTOPPED(status)) {
            const std::vector<std::string> names = namesIn(dir.path());
            caught = std::find(names.begin(), names.end(), partial) != names.end();
        }
        if (caught) {
            EXPECT_EQ(stagecrypt("--build-key " + dir.file("second.lua") + " " + out), 0);
            EXPECT_TRUE(decipher(readFile(out), STAGE_SCRIPT_KEY) == second) << "OUT is not the second run's";
        }
        ::kill(pid, SIGCONT);
        if (WIFSTOPPED(status)) status = waitFor(pid);
        if (!caught) continue;  // it had renamed its file already
        EXPECT_EQ(exitCodeOf(status), 0) << status;
        const std::string now = decipher(readFile(out), STAGE_SCRIPT_KEY);
        EXPECT_TRUE(now == first) << "OUT is not the first run's but "
                                  << (now == second ? "the second's" : std::to_string(now.size()) + " other bytes");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"first.lua", "out.luac", "second.lua"}));
    }
    EXPECT_TRUE(caught) << "no run was caught while it wrote";
}

// Links beside OUT, where a run might write (OUT itself, a fixed name beside it, the name a
// run of that process number would first take) point at a file elsewhere: none is written
// through, and OUT becomes a file of its own.
TEST(StagecryptTest, NoLinkBesideOutIsWrittenThrough) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.lua"), "return 1\n"));
    ASSERT_TRUE(writeFile(dir.file("elsewhere"), "not ours"));
    const std::string out = dir.file("out.luac");
    for (const std::string& name : {"out.luac", "out.luac.partial"})
        ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), dir.file(name).c_str()));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string own = dir.file(".out.luac.partial-" + std::to_string(::getpid()));
        if (::symlink(dir.file("elsewhere").c_str(), own.c_str()) != 0) ::_exit(126);
        const std::string program = stage::test::stagecryptPath();
        ::execl(program.c_str(), program.c_str(), "--build-key", dir.file("in.lua").c_str(), out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_EQ(exitCodeOf(waitFor(pid)), 0);
    EXPECT_EQ(readFile(dir.file("elsewhere")), "not ours");
    EXPECT_FALSE(std::filesystem::is_symlink(out));
    EXPECT_EQ(decipher(readFile(out), STAGE_SCRIPT_KEY), "return 1\n");
}

// An OUT that exists keeps its permission bits, whichever form writes it; a new one gets
// the usual mode, the umask taken off.
TEST(StagecryptTest, AnOutThatExistsKeepsItsPermissions) {
    TempDir dir;
    ScopedUmask umaskScope(022);
    ASSERT_TRUE(writeFile(dir.file("in.lua"), "return 1\n"));
    ASSERT_TRUE(writeFile(dir.file("game/main.lua"), "return 2\n"));
    ASSERT_TRUE(writeFile(dir.file("game/tile.png"), "new tile"));
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        SCOPED_TRACE(std::to_string(mode));
        for (const std::string& name : {"out.luac", "out/main.lua", "out/tile.png"}) {
            ASSERT_TRUE(writeFile(dir.file(name), "old"));
            ASSERT_EQ(0, ::chmod(dir.file(name).c_str(), mode));
        }
        ASSERT_EQ(stagecrypt("--build-key " + dir.file("in.lua") + " " + dir.file("out.luac")), 0);
        ASSERT_EQ(stagecrypt("--build-key " + dir.file("game") + " " + dir.file("out")), 0);
        for (const std::string& name : {"out.luac", "out/main.lua", "out/tile.png"})
            EXPECT_EQ(modeOf(dir.file(name)), mode) << name;
        EXPECT_EQ(decipher(readFile(dir.file("out.luac")), STAGE_SCRIPT_KEY), "return 1\n");
        EXPECT_EQ(readFile(dir.file("out/tile.png")), "new tile");
    }
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        ScopedUmask masked(mask);
        std::filesystem::remove_all(dir.file("out"));
        std::filesystem::remove(dir.file("out.luac"));
        ASSERT_EQ(stagecrypt("--build-key " + dir.file("in.lua") + " " + dir.file("out.luac")), 0);
        ASSERT_EQ(stagecrypt("--build-key " + dir.file("game") + " " + dir.file("out")), 0);
        for (const std::string& name : {"out.luac", "out/main.lua", "out/tile.png"})
            EXPECT_EQ(modeOf(dir.file(name)), 0666 & ~mask) << name << " under umask " << mask;
    }
}

// A name of `length` bytes ending in `extension`, its first bytes `start`.
std::string nameOf(size_t length, const std::string& start, const std::string& extension) {
    return start + std::string(length - start.size() - extension.size(), 'n') + extension;
}

// Every OUT name the folder takes is written, in both forms, up to the longest: the run's
// own file beside it has a name cut to fit.
TEST(StagecryptTest, EveryNameTheFolderTakesIsWritten) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.lua"), "return 1\n"));
    for (const size_t length : {200, 231, 232, 245, 255}) {
        SCOPED_TRACE(length);
        const std::string name = nameOf(length, "o", ".luac");
        std::filesystem::create_directories(dir.file("one"));
        for (int run = 0; run < 2; ++run) {  // made, then written over
            const CryptRun result = stagecryptOutput("--build-key " + dir.file("in.lua") + " " + dir.file("one/" + name));
            ASSERT_EQ(result.status, 0) << result.output;
        }
        EXPECT_EQ(decipher(readFile(dir.file("one/" + name)), STAGE_SCRIPT_KEY), "return 1\n");
        EXPECT_EQ(namesIn(dir.file("one")), (std::vector<std::string>{name}));
        std::filesystem::remove_all(dir.file("one"));

        const std::string script = nameOf(length, "s", ".lua"), picture = nameOf(length, "p", ".png");
        ASSERT_TRUE(writeFile(dir.file("game/" + script), "return 2\n"));
        ASSERT_TRUE(writeFile(dir.file("game/" + picture), "tile"));
        const CryptRun packed = stagecryptOutput("--mirror --build-key " + dir.file("game") + " " + dir.file("out"));
        ASSERT_EQ(packed.status, 0) << packed.output;
        EXPECT_EQ(namesIn(dir.file("out")), (std::vector<std::string>{picture, script}));
        EXPECT_EQ(decipher(readFile(dir.file("out/" + script)), STAGE_SCRIPT_KEY), "return 2\n");
        EXPECT_EQ(readFile(dir.file("out/" + picture)), "tile");
        std::filesystem::remove_all(dir.file("game"));
    }
}

// A run killed while it writes a long name leaves its cut file; the next run of that name
// removes it, and a run of another long name with the same first bytes leaves it alone.
TEST(StagecryptTest, WhatAKilledRunOfALongNameLeftIsRemovedByTheNext) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 64 * 1024; ++i) text += "local v" + std::to_string(i) + " = 1\n";
    ASSERT_TRUE(writeFile(dir.file("in.lua"), text));
    const std::string name = nameOf(255, "o", "-a.luac"), other = nameOf(255, "o", "-b.luac");
    const std::string program = stage::test::stagecryptPath(), in = dir.file("in.lua"), out = dir.file(name);
    const int status = runInChild([&] {
        limitFileSize(1000, true);
        ::execl(program.c_str(), program.c_str(), "--build-key", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_EQ(signalOf(status), SIGXFSZ) << status;
    const std::vector<std::string> killed = namesIn(dir.path());
    ASSERT_EQ(killed.size(), 2u);
    const std::string left = killed[0] == "in.lua" ? killed[1] : killed[0];
    EXPECT_EQ(left[0], '.');
    EXPECT_LE(left.size(), 255u);
    ASSERT_EQ(stagecrypt("--build-key " + in + " " + dir.file(other)), 0);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{left, "in.lua", other}));
    ASSERT_EQ(stagecrypt("--build-key " + in + " " + out), 0);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"in.lua", name, other}));
    EXPECT_TRUE(decipher(readFile(out), STAGE_SCRIPT_KEY) == text);
}

// A write that fails says the system's reason, in both forms.
TEST(StagecryptTest, AFailedWriteSaysWhy) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.lua"), "return 1\n"));
    const CryptRun missing = stagecryptOutput("--build-key " + dir.file("in.lua") + " " + dir.file("no/such/out.luac"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot write " + dir.file("no/such/out.luac") + ": No such file or directory"),
              std::string::npos)
        << missing.output;
    const CryptRun tooLong =
        stagecryptOutput("--build-key " + dir.file("in.lua") + " " + dir.file(nameOf(256, "o", ".luac")));
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.output.find(": File name too long"), std::string::npos) << tooLong.output;
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), "return 2\n"));
    ASSERT_TRUE(writeFile(dir.file("out/src"), "a file where a folder goes"));
    const CryptRun packed = stagecryptOutput("--build-key " + dir.file("game") + " " + dir.file("out"));
    EXPECT_EQ(packed.status, 1);
    EXPECT_NE(packed.output.find("cannot write " + dir.file("out/src/main.lua") + ": Not a directory"), std::string::npos)
        << packed.output;
}

// A game folder as its author keeps it.
void writeGame(const TempDir& dir) {
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), "require('lib.util')\nio.write('main')\n"));
    ASSERT_TRUE(writeFile(dir.file("game/src/lib/util.lua"), "-- \xC3\xA9t\xC3\xA9\nreturn {}\n"));
    ASSERT_TRUE(writeFile(dir.file("game/res/tile.png"), std::string("\x89PNG\0\xff\xfe", 8)));
    ASSERT_TRUE(writeFile(dir.file("game/Info.plist"), "<plist/>"));
    ASSERT_TRUE(writeFile(dir.file("game/.notes"), "not shipped"));
    ASSERT_TRUE(writeFile(dir.file("game/.git/config"), "not shipped"));
}

// The folder form mirrors the tree: scripts enciphered, other files copied byte for byte,
// hidden entries left out.
TEST(StagecryptTest, FolderFormMirrorsAGameFolder) {
    TempDir dir;
    writeGame(dir);
    const CryptRun run = stagecryptOutput("--build-key " + dir.file("game") + " " + dir.file("out"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("2 scripts enciphered, 2 files copied, 0 unchanged"), std::string::npos) << run.output;
    EXPECT_EQ(decipher(readFile(dir.file("out/src/main.lua")), STAGE_SCRIPT_KEY), readFile(dir.file("game/src/main.lua")));
    EXPECT_EQ(decipher(readFile(dir.file("out/src/lib/util.lua")), STAGE_SCRIPT_KEY),
              readFile(dir.file("game/src/lib/util.lua")));
    EXPECT_EQ(readFile(dir.file("out/res/tile.png")), readFile(dir.file("game/res/tile.png")));
    EXPECT_EQ(readFile(dir.file("out/Info.plist")), "<plist/>");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/.notes")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/.git")));
}

// A second run writes only what changed since the first; --mirror also removes what the
// source no longer has, and without it nothing is removed.
TEST(StagecryptTest, LaterRunsWriteOnlyWhatChanged) {
    TempDir dir;
    writeGame(dir);
    const std::string folders = dir.file("game") + " " + dir.file("out");
    ASSERT_EQ(stagecrypt("--build-key " + folders), 0);
    CryptRun run = stagecryptOutput("--build-key --mirror " + folders);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("0 scripts enciphered, 0 files copied, 4 unchanged, 0 removed"), std::string::npos)
        << run.output;

    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), "io.write('edited')\n"));
    ASSERT_TRUE(writeFile(dir.file("game/res/tile.png"), "another picture"));
    run = stagecryptOutput("--build-key --mirror " + folders);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("1 script enciphered, 1 file copied, 2 unchanged"), std::string::npos) << run.output;
    EXPECT_EQ(decipher(readFile(dir.file("out/src/main.lua")), STAGE_SCRIPT_KEY), "io.write('edited')\n");
    EXPECT_EQ(readFile(dir.file("out/res/tile.png")), "another picture");

    // Output enciphered with another key is not up to date.
    ASSERT_EQ(stagecrypt("--key other " + folders), 0);
    run = stagecryptOutput("--build-key " + folders);
    EXPECT_NE(run.output.find("2 scripts enciphered"), std::string::npos) << run.output;

    std::filesystem::remove_all(dir.file("game/src/lib"));
    ASSERT_EQ(stagecrypt("--build-key " + folders), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/src/lib/util.lua")));
    run = stagecryptOutput("--build-key --mirror " + folders);
    EXPECT_NE(run.output.find(", 1 removed"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/src/lib")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/src/main.lua")));
}

// Links are followed as the game follows them: a folder behind a link is packed like a
// folder of the game's own (what a run from the source folder mirrors), a file behind one
// is copied.
TEST(StagecryptTest, LinkedFoldersAndFilesArePackedLikeTheirTargets) {
    TempDir dir;
    writeGame(dir);
    namespace fs = std::filesystem;
    fs::remove_all(dir.file("game/res"));
    ASSERT_TRUE(writeFile(dir.file("assets/tile.png"), "a picture"));
    ASSERT_TRUE(writeFile(dir.file("assets/sounds/step.ogg"), "a sound"));
    ASSERT_TRUE(writeFile(dir.file("shared/lib/extra.lua"), "return 2\n"));
    fs::create_directory_symlink(dir.file("assets"), dir.file("game/res"));
    fs::create_directory_symlink("../../shared/lib", dir.file("game/src/shared"));
    fs::create_symlink(dir.file("assets/tile.png"), dir.file("game/cover.png"));

    const std::string folders = dir.file("game") + " " + dir.file("out");
    CryptRun run = stagecryptOutput("--build-key --mirror " + folders);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("3 scripts enciphered, 4 files copied, 0 unchanged, 0 removed"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::is_symlink(dir.file("out/res")));
    EXPECT_EQ(readFile(dir.file("out/res/tile.png")), "a picture");
    EXPECT_EQ(readFile(dir.file("out/res/sounds/step.ogg")), "a sound");
    EXPECT_EQ(readFile(dir.file("out/cover.png")), "a picture");
    EXPECT_EQ(decipher(readFile(dir.file("out/src/shared/extra.lua")), STAGE_SCRIPT_KEY), "return 2\n");

    run = stagecryptOutput("--build-key --mirror " + folders);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("0 scripts enciphered, 0 files copied, 7 unchanged, 0 removed"), std::string::npos)
        << run.output;
}

// A link that cannot be packed fails the run with its name before anything is written,
// rather than leaving a folder of the game out.
TEST(StagecryptTest, LinksThatCannotBePackedAreRefusedByName) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        const char* link;    // in the game folder
        const char* target;  // relative to the link's folder
        const char* message;
    } cases[] = {
        {"a loop", "res/again", "..", "a loop of links"},
        {"a loop to itself", "res/self", "self", "a loop of links"},
        {"a loop through the game folder", "res/deeper/top", "../../../game", "a loop of links"},
        {"a link to nothing", "res/gone", "missing", "a link to nothing"},
        {"a link into the output", "res/out", "../../out/res", "the link leads into the output folder"},
        {"a link above the output", "res/all", "../..", "a loop of links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeGame(dir);
        ASSERT_TRUE(writeFile(dir.file("out/res/old.png"), "kept"));
        const fs::path link = dir.file(std::string("game/") + c.link);
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(c.target, link);
        const CryptRun run = stagecryptOutput("--build-key --mirror " + dir.file("game") + " " + dir.file("out"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("stagecrypt: " + link.string() + ": " + c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir.file("out/src/main.lua")));
        EXPECT_EQ(readFile(dir.file("out/res/old.png")), "kept");
    }
}

// A script that the loader would refuse is reported with its line, and nothing is
// written: a run from the source folder then does not start the game.
TEST(StagecryptTest, ScriptsThatCannotBePackedAreReportedAndNothingIsWritten) {
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"local a = 1\n\nx = = 2\n", "src/bad.lua:3: unexpected symbol near '='"},
        {"local s = 'a'\nlocal t = '\xff'\n", "src/bad.lua:2: not UTF-8 text (byte 0xFF at byte 12 of the line)"},
        {"-- \xC3\n", "src/bad.lua:1: not UTF-8 text"},
        {"-- \xED\xA0\x80 a surrogate\n", "src/bad.lua:1: not UTF-8 text"},
        {"", "src/bad.lua: empty"},
        {std::string("return 1\n\0", 10), "src/bad.lua:2: not text (a zero byte)"},
        {"\x1bLua\x51", "src/bad.lua:1: precompiled chunks are not accepted"},
        {"function f(\n", "src/bad.lua:2: <name> or '...' expected near '<eof>'"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeGame(dir);
        ASSERT_TRUE(writeFile(dir.file("game/src/bad.lua"), c.text));
        const CryptRun run = stagecryptOutput("--build-key " + dir.file("game") + " " + dir.file("out"));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("stagecrypt: " + c.expected), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("nothing was written"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/src/main.lua"))) << c.expected;
    }
}

TEST(StagecryptTest, FolderFormBadCommandLines) {
    TempDir dir;
    writeGame(dir);
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("game") + " " + dir.file("game/out")), 2);
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("game") + " " + dir.file("game")), 2);
    EXPECT_EQ(stagecrypt("--build-key --mirror " + dir.file("game/src") + " " + dir.file("")), 2);
    EXPECT_EQ(stagecrypt("--mirror " + dir.file("game") + " " + dir.file("out")), 2);
    EXPECT_EQ(stagecrypt("--build-key --mirror " + dir.file("game/src/main.lua") + " " + dir.file("out.lua")), 2);
    EXPECT_EQ(stagecrypt("--build-key --key k " + dir.file("game") + " " + dir.file("out")), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("game/out")));
    // An output folder that cannot be made.
    ASSERT_TRUE(writeFile(dir.file("a-file"), "x"));
    EXPECT_EQ(stagecrypt("--build-key " + dir.file("game") + " " + dir.file("a-file/out")), 1);
}

}  // namespace
}  // namespace stage::test
