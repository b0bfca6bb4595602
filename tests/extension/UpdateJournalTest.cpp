// The update journal as it is read back: only the lines an install writes read, and
// anything but a regular file where the journal or its new copy is kept is removed, never
// opened for reading.
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "support/TempDir.h"
#include "support/WatchedFifo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace stage::extension;
using stage::test::readFile;
using stage::test::TempDir;
using stage::test::WatchedFifo;
using stage::test::writeFile;

namespace {

const std::string kKeys = "version-key current-version-code-1\ndownloaded-key downloaded-version-code-1\n";
const std::string kHead = "stage-update-journal 1\nstate moving\n" + kKeys + "version 2\n";

// Whole journals read back as they were written, whatever bytes their names hold.
TEST(UpdateJournalTest, AWholeJournalReadsBackAsItWasWritten) {
    UpdateJournal journal;
    journal.done = true;
    journal.versionKey = "current-version-code-42";
    journal.downloadedKey = "downloaded-version-code-42";
    journal.version = "1.2 beta\n%20\xff";
    journal.folders = {"sub", "sub/dir with space", "\xc3\xa9t\xc3\xa9", "sub/" + std::string(255, 'l')};
    journal.moves = {{0, true, "a.txt"}, {7, false, "sub/dir with space/100%.txt"}, {18446744073709551615u, true, "x"}};
    UpdateJournal back;
    ASSERT_TRUE(UpdateJournal::parse(journal.text(), back)) << journal.text();
    EXPECT_EQ(journal.text(), back.text());
    EXPECT_TRUE(back.done);
    EXPECT_EQ(journal.version, back.version);
    ASSERT_EQ(3u, back.moves.size());
    EXPECT_EQ("sub/dir with space/100%.txt", back.moves[1].target);
}

// Anything an install does not write ends the reading at its line: what the lines before
// it record stands, nothing after it.
TEST(UpdateJournalTest, OnlyTheLinesAnInstallWritesRead) {
    struct Case {
        std::string what;
        std::string text;
        size_t moves;  // the moves read before the line that does not
    };
    const std::string good = "move 0 1 a.txt\n";
    // A whole journal of a done install, but for its keys' lines.
    const auto done = [&](const std::string& keys) {
        return "stage-update-journal 1\nstate done\n" + keys + "version 2\n" + good + "end\n";
    };
    const std::vector<Case> cases = {
        {"a parent segment", kHead + good + "move 1 0 ../victim.txt\nend\n", 1},
        {"a parent segment further in", kHead + good + "move 1 0 sub/../../victim.txt\nend\n", 1},
        {"a parent segment at the end", kHead + good + "move 1 0 sub/..\nend\n", 1},
        {"an absolute path", kHead + good + "move 1 0 /tmp/victim.txt\nend\n", 1},
        {"an empty segment", kHead + good + "move 1 0 a//b\nend\n", 1},
        {"a trailing slash", kHead + good + "move 1 0 sub/\nend\n", 1},
        {"a dot segment", kHead + good + "move 1 0 ./b\nend\n", 1},
        {"an empty name", kHead + good + "move 1 0 %\nend\n", 1},
        {"a NUL byte", kHead + good + "move 1 0 b%00/../../x\nend\n", 1},
        {"a folder's name longer than a file name may be", kHead + good + "move 1 0 " + std::string(256, 'n') + "/b\nend\n",
         1},
        {"a file name longer than one may be", kHead + good + "move 1 0 sub/" + std::string(256, 'n') + "\nend\n", 1},
        {"a folder to make longer than a file name may be", kHead + "folder " + std::string(256, 'n') + "\n" + good + "end\n",
         0},
        {"a folder outside", kHead + "folder ../vdir\n" + good + "end\n", 0},
        {"a file the install kept aside", kHead + good + "move 1 0 .stage-update-staging/0.old\nend\n", 1},
        {"the folder of kept files", kHead + "folder .stage-update-kept\n" + good + "end\n", 0},
        {"a package file", kHead + good + "move 1 0 stage-update-temp-package-0.zip\nend\n", 1},
        {"a second move of one name", kHead + good + "move 1 0 a.txt\nend\n", 1},
        {"a second move of one index", kHead + good + "move 0 0 b.txt\nend\n", 1},
        {"a replaces flag but 0 or 1", kHead + good + "move 1 2 b.txt\nend\n", 1},
        {"a negative index", kHead + good + "move -1 0 b.txt\nend\n", 1},
        {"a word too many", kHead + good + "move 1 0 b.txt c\nend\n", 1},
        {"a folder after a move", kHead + good + "folder sub\nend\n", 1},
        {"a line out of its order", "stage-update-journal 1\nversion 2\nstate moving\nend\n", 0},
        {"another header", "stage-update-journal 2\nstate moving\nend\n", 0},
        {"a bad escape", kHead + good + "move 1 0 b%zz\nend\n", 1},
        {"a control byte written as it is", kHead + good + "move 1 0 b\x01c\nend\n", 1},
        {"a high byte written as it is", kHead + good + "move 1 0 \xc3\xa9\nend\n", 1},
        {"a NUL written as it is", kHead + good + "move 1 0 b" + std::string(1, '\0') + "c\nend\n", 1},
        {"no end", kHead + good, 1},
        {"an end without its line end", kHead + good + "end", 1},
        {"a last move cut short", kHead + good + "move 1 0 sub/fi", 1},
        {"nothing", "", 0},
        // The user-default keys are a package's version codes, or none: settling writes them.
        {"another version key", done("version-key savegame\ndownloaded-key downloaded-version-code-1\n"), 0},
        {"another downloaded key", done("version-key current-version-code-1\ndownloaded-key coins\n"), 0},
        {"the keys of two packages",
         done("version-key current-version-code-1\ndownloaded-key downloaded-version-code-2\n"), 0},
        {"a version key without its number", done("version-key current-version-code\ndownloaded-key %\n"), 0},
        {"a downloaded key without a version key", done("version-key %\ndownloaded-key downloaded-version-code-1\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateJournal journal;
        EXPECT_FALSE(UpdateJournal::parse(c.text, journal));
        EXPECT_FALSE(journal.done) << "no version to store";
        ASSERT_EQ(c.moves, journal.moves.size());
        if (c.moves == 1) EXPECT_EQ("a.txt", journal.moves[0].target);
    }
    // A "done" journal whose version does not read is no install known to be done.
    UpdateJournal journal;
    EXPECT_FALSE(UpdateJournal::parse("stage-update-journal 1\nstate done\n" + kKeys, journal));
    EXPECT_FALSE(journal.done);
    EXPECT_FALSE(UpdateJournal::parse("stage-update-journal 1\nstate done\n" + kKeys + "version 3\n", journal));
    EXPECT_TRUE(journal.done);
    EXPECT_EQ("3", journal.version);
}

// A FIFO, a folder (empty or not, with a link inside) or a socket where the journal or its
// new copy is kept: the settling and the next journal's writing remove it without opening
// it for reading (which would wait for ever for a FIFO's writer), and without following
// the link; then a journal is written and read back.
TEST(UpdateJournalTest, AnythingButAFileOfTheJournalsNamesIsRemovedUnopened) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("elsewhere/precious.txt"), "precious"));
    for (const std::string name : {UpdateJournal::fileName(), ".stage-update-journal.part"}) {
        for (const std::string kind : {"FIFO", "empty folder", "folder", "socket"}) {
            SCOPED_TRACE(kind + " named " + name);
            const std::string storage = dir.file(name + " " + kind) + "/";
            ASSERT_TRUE(std::filesystem::create_directories(storage));
            const std::string placed = storage + name;
            std::unique_ptr<WatchedFifo> fifo;
            if (kind == "FIFO") {
                fifo = std::make_unique<WatchedFifo>(placed);
                ASSERT_TRUE(fifo->made());
            } else if (kind == "socket") {
                ASSERT_EQ(0, ::mknod(placed.c_str(), S_IFSOCK | 0600, 0));
            } else {
                ASSERT_TRUE(std::filesystem::create_directories(placed));
                if (kind == "folder") {
                    ASSERT_TRUE(writeFile(placed + "/inner/stray.txt", "stray"));
                    ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), (placed + "/inner/link").c_str()));
                }
            }
            EXPECT_TRUE(PackageInstall::recover(storage, [](const std::string&, const std::string&,
                                                            const std::string&) { return true; }));
            if (name == UpdateJournal::fileName()) {
                struct stat info;
                EXPECT_NE(0, ::lstat(placed.c_str(), &info)) << "it is removed";
            }
            UpdateJournal journal;
            journal.moves.push_back({0, false, "a.txt"});
            const int folder = ::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            EXPECT_TRUE(journal.write(folder));
            ::close(folder);
            EXPECT_EQ(journal.text(), readFile(storage + UpdateJournal::fileName()));
            if (fifo) EXPECT_FALSE(fifo->heldAReader()) << "the FIFO was opened for reading";
            EXPECT_EQ("precious", readFile(dir.file("elsewhere/precious.txt")));
        }
    }
}

}  // namespace
