// The updater's own files when things go wrong: the settling of an install cut short, from
// the files it left (a journal of moves under way, the file it replaced kept in the staging
// folder, the new file in its place), a journal cut short or naming paths outside the
// folder, the lock and the journal with file descriptors run short, and a journal too long
// to be read back.
#include "stage/extension/AssetsManager.h"
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "stage/extension/UpdateLock.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace stage::extension;
using stage::test::LogCapture;
using stage::test::readFile;
using stage::test::TempDir;
using stage::test::writeFile;

namespace {

// Runs `work` while the process may open only `room` more file descriptors; false when the
// limit could not be set or put back.
bool withRoomFor(int room, const std::function<void()>& work) {
    const int lowestFree = ::dup(0);
    if (lowestFree < 0) return false;
    ::close(lowestFree);
    rlimit saved{};
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return false;
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree + room);
    if (setrlimit(RLIMIT_NOFILE, &tight) != 0) return false;
    work();
    return setrlimit(RLIMIT_NOFILE, &saved) == 0;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

class UpdateRecoveryTest : public ::testing::Test {
protected:
    // a.txt was "old a"; the install cut short moved "new a" into its place, then made the
    // folder new and moved new/c.txt into it.
    void SetUp() override { makeInstallCutShort(); }
    void makeInstallCutShort() {
        ASSERT_TRUE(writeFile(storage + "a.txt", "new a"));
        ASSERT_TRUE(writeFile(storage + "new/c.txt", "new c"));
        ASSERT_TRUE(writeFile(storage + PackageInstall::stagingFolderName() + "/0.old", "old a"));
        UpdateLock lock;
        ASSERT_EQ(UpdateLock::Result::LOCKED, lock.lock(storage, true, false));
        UpdateJournal journal;
        journal.version = "2";
        journal.folders.push_back("new");
        journal.moves.push_back({0, true, "a.txt"});
        journal.moves.push_back({1, false, "new/c.txt"});
        const int folder = ::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_TRUE(journal.write(folder));
        ::close(folder);
    }

    bool journalExists() const { return ::access((storage + UpdateJournal::fileName()).c_str(), F_OK) == 0; }

    // The journal's text as an install writes it, and then as a crash, a full disk or another
    // program may leave it.
    std::string journalText() const { return readFile(storage + UpdateJournal::fileName()); }
    void replaceJournal(const std::string& text) const {
        ASSERT_TRUE(writeFile(storage + UpdateJournal::fileName(), text));
    }
    // A small install of z.txt over the folder, as the next update makes one.
    void installAnother() const {
        PackageInstall install(storage);
        ASSERT_TRUE(install.open());
        FILE* staged = install.createStaged(0);
        ASSERT_NE(nullptr, staged);
        std::fputs("z", staged);
        std::fclose(staged);
        install.addFile("z.txt", 0);
        ASSERT_TRUE(install.install());
        PackageInstall::finish(storage);
    }

    // Wholly as before the install: what a finished recovery leaves.
    void expectRolledBack() const {
        EXPECT_EQ("old a", readFile(storage + "a.txt"));
        EXPECT_NE(0, ::access((storage + "new").c_str(), F_OK));
        EXPECT_FALSE(journalExists());
        EXPECT_NE(0, ::access((storage + PackageInstall::stagingFolderName()).c_str(), F_OK));
    }

    static bool storeNothing(const std::string&, const std::string&, const std::string&) { return true; }

    TempDir dir;
    std::string storage = dir.file("store/");
    // The keys of the package's version codes a done journal records.
    const std::string versionKey = AssetsManager::versionCodeKey("http://127.0.0.1/pkg.zip");
    const std::string downloadedKey = AssetsManager::downloadedVersionCodeKey("http://127.0.0.1/pkg.zip");
};

// A recovery that runs out of file descriptors (with room for 1, 2, ... more) keeps the
// journal and the files it needs until it could do the whole rollback: a later recovery
// puts a.txt back and removes what the install made. The first round has room to spare,
// so that the sanitizers' runtime has opened what it needs before descriptors run short.
TEST_F(UpdateRecoveryTest, ARecoveryShortOfDescriptorsKeepsWhatALaterOneNeeds) {
    for (int room = 0; room <= 6; ++room) {
        SCOPED_TRACE(room == 0 ? std::string("room to spare") : "room for " + std::to_string(room) + " descriptors");
        bool settled = false;
        if (room == 0) {
            settled = PackageInstall::recover(storage, storeNothing);
        } else {
            storage = dir.file("store" + std::to_string(room) + "/");
            makeInstallCutShort();
            ASSERT_TRUE(withRoomFor(room, [&] { settled = PackageInstall::recover(storage, storeNothing); }));
        }
        if (!settled) {
            EXPECT_NE(0, room);
            EXPECT_TRUE(journalExists());
            EXPECT_TRUE(PackageInstall::recover(storage, storeNothing));
        }
        expectRolledBack();
    }
}

// An install refused while the journal waits to be settled leaves the staging folder to the
// recovery that needs it.
TEST_F(UpdateRecoveryTest, AnInstallRefusedForAnUnsettledJournalKeepsTheStagingFolder) {
    {
        PackageInstall install(storage);
        EXPECT_FALSE(install.open());
    }
    EXPECT_EQ("old a", readFile(storage + PackageInstall::stagingFolderName() + "/0.old"));
    EXPECT_TRUE(PackageInstall::recover(storage, storeNothing));
    expectRolledBack();
}

// A journal cut short anywhere (a file system that lost its end, another program): what its
// whole lines record is settled, and the only copy of the file the install replaced ("old
// a", in the staging folder while a.txt is new) is never removed: it is put back, or kept
// in a folder of its own that the next install leaves alone. A "done" journal cut after its
// version stores that version.
TEST_F(UpdateRecoveryTest, AJournalCutShortRemovesNoFileItCannotPutBack) {
    for (const bool done : {false, true}) {
        UpdateJournal whole;
        whole.done = done;
        whole.versionKey = versionKey;
        whole.downloadedKey = downloadedKey;
        whole.version = "2";
        whole.folders.push_back("new");
        whole.moves.push_back({0, true, "a.txt"});
        whole.moves.push_back({1, false, "new/c.txt"});
        const std::string text = whole.text();
        const size_t versionEnd = text.find("\nversion 2\n") + std::strlen("\nversion 2\n");
        const size_t movesEnd = text.rfind("end\n");
        for (size_t cut = 0; cut < text.size(); ++cut) {
            SCOPED_TRACE(std::string(done ? "done" : "moving") + " journal cut after " + std::to_string(cut) +
                         " bytes");
            storage = dir.file("cut-" + std::to_string(done) + "-" + std::to_string(cut) + "/");
            makeInstallCutShort();
            replaceJournal(text.substr(0, cut));
            std::vector<std::string> stored;
            LogCapture log;
            ASSERT_TRUE(PackageInstall::recover(storage, [&](const std::string& key, const std::string&,
                                                             const std::string& version) {
                stored.push_back(key + "=" + version);
                return true;
            }));
            EXPECT_NE(std::string::npos, LogCapture::all().find(" of the update journal in " + storage + " does not read"))
                << LogCapture::all();
            EXPECT_FALSE(journalExists());
            EXPECT_NE(0, ::access((storage + PackageInstall::stagingFolderName()).c_str(), F_OK));
            const std::string kept = storage + ".stage-update-kept/";
            if (done) {
                // Every move was made: the files are new, and the version is stored when it reads.
                EXPECT_EQ("new a", readFile(storage + "a.txt"));
                EXPECT_EQ(cut >= versionEnd ? std::vector<std::string>{versionKey + "=2"} : std::vector<std::string>{},
                          stored);
            } else if (cut >= movesEnd) {
                expectRolledBack();  // every move reads: all of it is undone
            }
            if (readFile(storage + "a.txt") == "new a") {
                EXPECT_EQ("old a", readFile(kept + "0.old"));
                EXPECT_EQ(std::set<std::string>({"0.old"}), namesIn(kept)) << "staged files go";
                EXPECT_NE(std::string::npos, LogCapture::all().find(
                                                 "AssetsManager: files that an install cut short kept aside are left in " +
                                                 kept));
            } else {
                EXPECT_EQ("old a", readFile(storage + "a.txt"));
                EXPECT_NE(0, ::access(kept.c_str(), F_OK)) << "nothing left to keep";
            }
            // The next install leaves the kept files alone.
            installAnother();
            EXPECT_EQ("z", readFile(storage + "z.txt"));
            if (readFile(storage + "a.txt") == "new a") EXPECT_EQ("old a", readFile(kept + "0.old"));
        }
    }
}

// A second journal cut short in the same folder keeps its files beside the first's.
TEST_F(UpdateRecoveryTest, FilesKeptAsideTwiceAreKeptApart) {
    const std::string text = journalText();
    replaceJournal(text.substr(0, text.find("move ")));
    ASSERT_TRUE(PackageInstall::recover(storage, storeNothing));
    ASSERT_TRUE(writeFile(storage + PackageInstall::stagingFolderName() + "/0.old", "older a"));
    replaceJournal(text.substr(0, text.find("move ")));
    ASSERT_TRUE(PackageInstall::recover(storage, storeNothing));
    EXPECT_EQ("old a", readFile(storage + ".stage-update-kept/0.old"));
    EXPECT_EQ("older a", readFile(storage + ".stage-update-kept-2/0.old"));
}

// Journals whose entries name a path outside the storage folder ("..", an absolute path):
// settling them touches nothing outside it, and a file of the staging folder they name is
// kept, not moved out.
TEST_F(UpdateRecoveryTest, AJournalNamingAPathOutsideTheFolderTouchesNothingThere) {
    struct Case {
        std::string line;
        bool backup;  // the staging folder holds 0.old
    };
    const std::string outside = dir.file("outside");
    const std::vector<Case> cases = {
        {"move 0 0 ../victim.txt", false},
        {"move 0 0 sub/../../victim.txt", false},
        {"move 0 1 ../victim.txt", true},
        {"folder ../vdir", false},
        {"move 0 0 " + outside + "/victim.txt", false},
        {"folder " + outside + "/vdir", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove_all(outside);
        storage = outside + "/store/";
        ASSERT_TRUE(writeFile(outside + "/victim.txt", "victim"));
        ASSERT_TRUE(std::filesystem::create_directories(outside + "/vdir"));
        ASSERT_TRUE(std::filesystem::create_directories(storage + "sub"));
        ASSERT_TRUE(std::filesystem::create_directories(storage + PackageInstall::stagingFolderName()));
        if (c.backup) ASSERT_TRUE(writeFile(storage + PackageInstall::stagingFolderName() + "/0.old", "backup"));
        {
            UpdateLock lock;
            ASSERT_EQ(UpdateLock::Result::LOCKED, lock.lock(storage, true, false));
        }
        const std::string text = std::string("stage-update-journal 1\nstate moving\nversion-key %\n") +
                                 "downloaded-key %\nversion 2\n" + c.line + "\nend\n";
        replaceJournal(text);
        UpdateJournal parsed;
        EXPECT_FALSE(UpdateJournal::parse(text, parsed));
        AssetsManager::recoverStorageFolder(storage);  // what the updater's constructor does
        EXPECT_EQ("victim", readFile(outside + "/victim.txt"));
        EXPECT_TRUE(std::filesystem::is_directory(outside + "/vdir"));
        EXPECT_EQ(std::set<std::string>({"store", "victim.txt", "vdir"}), namesIn(outside));
        EXPECT_FALSE(journalExists());
        if (c.backup) EXPECT_EQ("backup", readFile(storage + ".stage-update-kept/0.old"));
    }
}

// Settling killed before each of its steps in turn (in a child process), then done again
// by the next start: a journal of moves under way ends wholly rolled back, a done one
// wholly new with its version stored, and nothing of the updater's is left but its lock:
// a replaced file that a whole journal accounts for is never kept aside. The replaced file
// of a journal cut short before its moves is kept in one folder aside, however often its
// settling is killed.
TEST_F(UpdateRecoveryTest, ASettlingKilledAtAnyStepEndsAsOneWholeSettling) {
    enum class Kind { MOVING, DONE, CUT };
    for (const Kind kind : {Kind::MOVING, Kind::DONE, Kind::CUT}) {
        const std::string name = kind == Kind::MOVING ? "moving" : kind == Kind::DONE ? "done" : "cut";
        bool completed = false;
        for (int killAt = 1; !completed; ++killAt) {
            SCOPED_TRACE(name + " journal, killed before step " + std::to_string(killAt));
            ASSERT_LT(killAt, 30) << "the settling never ended";
            storage = dir.file(name + "-" + std::to_string(killAt) + "/");
            makeInstallCutShort();
            // A staged entry not yet moved, as an install leaves it.
            ASSERT_TRUE(writeFile(storage + PackageInstall::stagingFolderName() + "/2", "staged"));
            const std::string text = journalText();
            if (kind == Kind::DONE) {
                UpdateJournal done;
                ASSERT_TRUE(UpdateJournal::parse(text, done));
                done.done = true;
                done.versionKey = versionKey;
                done.downloadedKey = downloadedKey;
                replaceJournal(done.text());
            } else if (kind == Kind::CUT) {
                replaceJournal(text.substr(0, text.find("move ")));
            }
            const std::string versionFile = storage.substr(0, storage.size() - 1) + ".version";
            const auto storeInFile = [&](const std::string&, const std::string&, const std::string& version) {
                return writeFile(versionFile, version);
            };
            const int status = stage::test::runInChild([&] {
                int steps = 0;
                PackageInstall::setStepHook([&](const std::string&) {
                    if (++steps == killAt) ::raise(SIGKILL);
                });
                return PackageInstall::recover(storage, storeInFile) ? 0 : 1;
            });
            completed = stage::test::exitCodeOf(status) == 0;
            if (!completed) ASSERT_EQ(SIGKILL, stage::test::signalOf(status)) << status;
            ASSERT_TRUE(PackageInstall::recover(storage, storeInFile));
            std::set<std::string> left = {UpdateLock::fileName(), "a.txt"};
            if (kind == Kind::MOVING) {
                expectRolledBack();
            } else {
                EXPECT_EQ("new a", readFile(storage + "a.txt"));
                EXPECT_EQ("new c", readFile(storage + "new/c.txt"));
                left.insert("new");
            }
            EXPECT_EQ(kind == Kind::DONE ? "2" : "", readFile(versionFile));
            if (kind == Kind::CUT) {
                left.insert(".stage-update-kept");
                EXPECT_EQ("old a", readFile(storage + ".stage-update-kept/0.old"));
            }
            EXPECT_EQ(left, namesIn(storage));
        }
    }
}

// A done journal naming other user-default keys than a package's version codes (another
// program's, or a damaged one) stores nothing under them: settling would overwrite the
// player's own settings with the version and the empty text. It reads as one whose version
// is not known; the file it replaced is kept aside.
TEST_F(UpdateRecoveryTest, ADoneJournalNamingOtherSettingsStoresNothing) {
    UpdateJournal done;
    ASSERT_TRUE(UpdateJournal::parse(journalText(), done));
    done.done = true;
    done.versionKey = "savegame";
    done.downloadedKey = "coins";
    replaceJournal(done.text());
    std::vector<std::string> stored;
    LogCapture log;
    EXPECT_TRUE(PackageInstall::recover(storage, [&](const std::string& key, const std::string& downloaded,
                                                     const std::string&) {
        stored.push_back(key + " " + downloaded);
        return true;
    }));
    EXPECT_EQ(std::vector<std::string>{}, stored);
    EXPECT_NE(std::string::npos, LogCapture::all().find("AssetsManager: line 3 of the update journal in " + storage))
        << LogCapture::all();
    EXPECT_EQ("old a", readFile(storage + ".stage-update-kept/0.old"));
}

// A journal of moves under way whose second move can never be undone (the game's folder
// where a file was moved, a folder where a replaced file was kept, a name too long to be
// a file's): that move ends the journal as a line that does not read does. The first move
// is undone, the folder and what it holds stay, the file the third replaced is kept aside
// rather than put back, and the folder settles, so that the next install goes on instead
// of every update failing for ever.
TEST_F(UpdateRecoveryTest, AMoveThatCanNeverBeUndoneEndsTheJournal) {
    struct Case {
        std::string what;
        UpdateJournal::Move move;
        std::function<void(const std::string& storage, const std::string& staging)> place;
        std::string logged;
    };
    const auto gameFolder = [](const std::string& storage, const std::string&) {
        ASSERT_TRUE(writeFile(storage + "sub/game.txt", "the game's"));
    };
    const std::vector<Case> cases = {
        {"a new file where a folder is", {1, false, "sub"}, gameFolder,
         "AssetsManager: a folder is in the way of the move of \"sub\" in the update journal in "},
        {"a replaced file where a folder is", {1, true, "sub"},
         [&](const std::string& storage, const std::string& staging) {
             gameFolder(storage, staging);
             ASSERT_TRUE(writeFile(staging + "1.old", "old sub"));
         },
         "AssetsManager: a folder is in the way of the move of \"sub\" in the update journal in "},
        {"a folder where a replaced file was kept", {1, true, "c.txt"},
         [](const std::string& storage, const std::string& staging) {
             ASSERT_TRUE(writeFile(storage + "c.txt", "new c"));
             ASSERT_TRUE(writeFile(staging + "1.old/inner.txt", "inner"));
         },
         "AssetsManager: a folder is in the way of the move of \"c.txt\" in the update journal in "},
        {"a name too long for a file", {1, false, std::string(256, 'n')}, nullptr, "AssetsManager: line 7 of the update journal in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage = dir.file(std::to_string(&c - cases.data()) + "/");
        const std::string staging = storage + PackageInstall::stagingFolderName() + "/";
        ASSERT_TRUE(writeFile(storage + "a.txt", "new a"));
        ASSERT_TRUE(writeFile(staging + "0.old", "old a"));
        ASSERT_TRUE(writeFile(storage + "b.txt", "new b"));
        ASSERT_TRUE(writeFile(staging + "2.old", "old b"));
        if (c.place) c.place(storage, staging);
        UpdateJournal journal;
        journal.version = "2";
        journal.moves = {{0, true, "a.txt"}, c.move, {2, true, "b.txt"}};
        const int folder = ::open(storage.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_TRUE(journal.write(folder));
        ::close(folder);
        LogCapture log;
        ASSERT_TRUE(PackageInstall::recover(storage, storeNothing));
        EXPECT_NE(std::string::npos, LogCapture::all().find(c.logged + storage)) << LogCapture::all();
        EXPECT_EQ("old a", readFile(storage + "a.txt"));
        EXPECT_EQ("new b", readFile(storage + "b.txt"));
        const std::string kept = storage + ".stage-update-kept/";
        EXPECT_EQ("old b", readFile(kept + "2.old"));
        if (c.move.target == "sub") EXPECT_EQ("the game's", readFile(storage + "sub/game.txt"));
        if (c.move.replaces && c.move.target == "sub") EXPECT_EQ("old sub", readFile(kept + "1.old"));
        if (c.move.target == "c.txt") {
            EXPECT_EQ("new c", readFile(storage + "c.txt"));
            EXPECT_EQ("inner", readFile(kept + "1.old/inner.txt"));
        }
        EXPECT_FALSE(journalExists());
        EXPECT_NE(0, ::access(staging.c_str(), F_OK));
        installAnother();
        EXPECT_EQ("z", readFile(storage + "z.txt"));
    }
}

// A journal that cannot be opened now is named with its folder.
TEST_F(UpdateRecoveryTest, AJournalThatCannotBeOpenedNowIsNamedWithItsFolder) {
    // A first recovery with room to spare: the sanitizers' runtime opens what it needs.
    storage = dir.file("spare/");
    makeInstallCutShort();
    ASSERT_TRUE(PackageInstall::recover(storage, storeNothing));
    storage = dir.file("store/");
    LogCapture log;
    bool settled = true;
    ASSERT_TRUE(withRoomFor(1, [&] { settled = PackageInstall::recover(storage, storeNothing); }));
    EXPECT_FALSE(settled);
    EXPECT_NE(std::string::npos, LogCapture::all().find("AssetsManager: cannot read the update journal in " + storage +
                                                        ": " + std::strerror(EMFILE)))
        << LogCapture::all();
    EXPECT_TRUE(journalExists());
}

// An updater that cannot open the lock file for want of a descriptor fails, and leaves the
// lock file alone: removing it would let the next updater lock a new file while the first
// still holds the old one.
TEST(UpdateLockTest, ALockFileThatCannotBeOpenedNowStays) {
    TempDir dir;
    const std::string storage = dir.path() + "/";
    UpdateLock first;
    ASSERT_EQ(UpdateLock::Result::LOCKED, first.lock(storage, true, false));
    UpdateLock second;
    UpdateLock::Result result = UpdateLock::Result::LOCKED;
    // The folder opens, the lock file does not.
    ASSERT_TRUE(withRoomFor(1, [&] { result = second.lock(storage, true, false); }));
    EXPECT_EQ(UpdateLock::Result::FAILED, result);
    UpdateLock third;
    EXPECT_EQ(UpdateLock::Result::BUSY, third.lock(storage, true, false)) << "the first still holds the folder";
}

// A lock file that cannot be made says why: the reason of the open, not of the look at
// the name that follows it (which finds no file there).
TEST(UpdateLockTest, ALockFileThatCannotBeMadeSaysWhy) {
    TempDir dir;
    const std::string storage = dir.path() + "/";
    {
        UpdateLock spare;  // with room to spare first, for the sanitizers' runtime
        ASSERT_EQ(UpdateLock::Result::LOCKED, spare.lock(storage, true, false));
    }
    ASSERT_EQ(0, ::unlink(dir.file(UpdateLock::fileName()).c_str()));
    LogCapture log;
    UpdateLock lock;
    UpdateLock::Result result = UpdateLock::Result::LOCKED;
    ASSERT_TRUE(withRoomFor(1, [&] { result = lock.lock(storage, true, false); }));
    EXPECT_EQ(UpdateLock::Result::FAILED, result);
    EXPECT_NE(std::string::npos, LogCapture::all().find("AssetsManager: cannot lock the storage folder " + storage + ": " +
                                                        std::strerror(EMFILE)))
        << LogCapture::all();
}

// A journal longer than a recovery reads back (64 MiB: a package of very many entries with
// long names) is not written, so the install fails before its first move instead of
// leaving a journal that would be read without its moves.
TEST(UpdateJournalTest, AJournalTooLongToBeReadBackIsNotWritten) {
    TempDir dir;
    UpdateJournal journal;
    const std::string longName(500, 'n');
    for (size_t index = 0; index < (size_t(64) << 20) / longName.size() + 1; ++index)
        journal.moves.push_back({index, false, longName});
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_FALSE(journal.write(folder));
    UpdateJournal back;
    EXPECT_EQ(UpdateJournal::Found::NONE, UpdateJournal::read(folder, dir.path(), back));
    ::close(folder);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
