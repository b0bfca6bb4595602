// The updater's own files when things go wrong: the settling of an install cut short, from
// the files it left (a journal of moves under way, the file it replaced kept in the staging
// folder, the new file in its place), the lock and the journal with file descriptors run
// short, and a journal too long to be read back.
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "stage/extension/UpdateLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace stage::extension;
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
    EXPECT_EQ(UpdateJournal::Found::NONE, UpdateJournal::read(folder, back));
    ::close(folder);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
