// The asset updater against what else happens to its storage folder: a second updater of
// the folder (in this process and in another), an install killed between any two of its
// steps, and links and stray files where the updater keeps its own.
#include "stage/extension/AssetsManager.h"
#include "extension/AssetsManagerTestSupport.h"
#include "stage/extension/PackageInstall.h"
#include "stage/extension/UpdateJournal.h"
#include "stage/extension/UpdateLock.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/UserDefaultStore.h"
#include "support/LogCapture.h"
#include "support/MainThreadPump.h"
#include "support/Patience.h"
#include "support/TempDir.h"
#include "support/WatchedFifo.h"
#include "support/ZipPackage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace stage;
using namespace stage::extension;
using stage::test::AssetsManagerTest;
using stage::test::kLock;
using stage::test::listFolder;
using stage::test::LogCapture;
using stage::test::PackageEntry;
using stage::test::pumpMainThreadUntil;
using stage::test::readFile;
using stage::test::snapshot;
using stage::test::TempDir;
using stage::test::UpdateEvents;
using stage::test::WatchedFifo;
using stage::test::writeFile;
using stage::test::writePackage;

namespace {

// Waits for a file another thread or process makes; the limit only ends a hang.
bool waitForFile(const std::string& path) {
    const auto end = std::chrono::steady_clock::now() + stage::test::kPatience;
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        usleep(2000);
    }
    return true;
}

// The storage folder without the lock file, which stays once a folder was updated.
std::map<std::string, std::string> contents(const std::string& storage) {
    auto files = snapshot(storage);
    files.erase(kLock);
    return files;
}

// Runs `work` while no file of the process may grow past `bytes`: a write past it fails
// with EFBIG, as one on a full disk fails with ENOSPC (SIGXFSZ is ignored meanwhile). False
// when the limit could not be set or put back.
bool withFileSizeLimit(rlim_t bytes, const std::function<void()>& work) {
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &before) != 0) return false;
    rlimit tight = saved;
    tight.rlim_cur = bytes;
    bool ok = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    if (ok) work();
    ok = setrlimit(RLIMIT_FSIZE, &saved) == 0 && ok;
    return sigaction(SIGXFSZ, &before, nullptr) == 0 && ok;
}

std::vector<PackageEntry> numberedFiles(const std::string& prefix, int count) {
    std::vector<PackageEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({prefix + std::to_string(i) + ".txt", prefix + " file " + std::to_string(i)});
    return entries;
}

class AssetsManagerSafetyTest : public AssetsManagerTest {
protected:
    void TearDown() override {
        PackageInstall::setStepHook(nullptr);
        AssetsManagerTest::TearDown();
    }

    // The fixture's folder holds keep.txt; these give it a.txt and sub/b.txt of version 1.
    void installVersionOne() {
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "old a"}, {"sub/b.txt", "old b"}}));
        runUpdate();
        ASSERT_EQ(1, events.successes);
    }

    // Package A replaces a.txt and sub/b.txt and adds 22 files; B, of another package URL,
    // replaces a.txt and adds its own.
    void serveTwoPackages() {
        std::vector<PackageEntry> packageA = {{"a.txt", "a of A"}, {"sub/b.txt", "b of A"}};
        for (const PackageEntry& entry : numberedFiles("from-a/", 22)) packageA.push_back(entry);
        ASSERT_TRUE(writePackage(served.file("pkgA.zip"), packageA));
        ASSERT_TRUE(writePackage(served.file("pkgB.zip"), {{"a.txt", "a of B"}, {"from-b.txt", "B's own"}}));
        ASSERT_TRUE(writeFile(served.file("versionA"), "A 2"));
        ASSERT_TRUE(writeFile(served.file("versionB"), "B 1"));
    }
    // The folder once A, then B, has installed over version 1.
    static std::map<std::string, std::string> afterAThenB() {
        auto expected = std::map<std::string, std::string>{
            {"keep.txt", "earlier install"}, {"a.txt", "a of B"}, {"sub/", ""}, {"sub/b.txt", "b of A"},
            {"from-a/", ""}, {"from-b.txt", "B's own"}};
        for (const PackageEntry& entry : numberedFiles("from-a/", 22)) expected[entry.name] = entry.data;
        return expected;
    }
};

// B starts while A moves its entries into place, and waits for A: both install wholly, B
// last.
TEST_F(AssetsManagerSafetyTest, ASecondUpdaterOfTheFolderWaitsForTheFirst) {
    installVersionOne();
    serveTwoPackages();

    std::atomic<bool> aMoving{false}, bWaits{false}, timedOut{false};
    PackageInstall::setStepHook([&](const std::string& step) {
        if (step == "wait for the storage folder") bWaits = true;
        if (step != "move a.txt into place" || aMoving.exchange(true)) return;
        const auto end = std::chrono::steady_clock::now() + stage::test::kPatience;
        while (!bWaits && !(timedOut = std::chrono::steady_clock::now() > end)) usleep(1000);
    });
    UpdateEvents eventsA, eventsB;
    auto makeOne = [&](const char* package, const char* version, UpdateEvents& heard) {
        auto* manager = AssetsManager::create(
            server.url(package).c_str(), server.url(version).c_str(), storage.c_str(),
            [&heard](int code) { heard.errors.push_back(code); }, nullptr, [&heard] { heard.successes++; });
        manager->retain();
        return manager;
    };
    AssetsManager* a = makeOne("/files/pkgA.zip", "/files/versionA", eventsA);
    AssetsManager* b = makeOne("/files/pkgB.zip", "/files/versionB", eventsB);
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->update();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return aMoving.load(); }));
    b->update();
    ASSERT_TRUE(pumpMainThreadUntil([&] {
        return eventsA.finished() && eventsB.finished() && a->getReferenceCount() == 1 && b->getReferenceCount() == 1;
    }));
    EXPECT_FALSE(timedOut) << "B did not wait for A";
    EXPECT_EQ(1, eventsA.successes);
    EXPECT_EQ(1, eventsB.successes);
    EXPECT_TRUE(eventsA.errors.empty());
    EXPECT_TRUE(eventsB.errors.empty());
    EXPECT_EQ(afterAThenB(), contents(storage));
    EXPECT_EQ("A 2", a->getVersion());
    EXPECT_EQ("B 1", b->getVersion());
    a->release();
    b->release();
}

// Two updaters of two packages started in one frame, round after round: each downloads to
// a package file of its own and installs wholly.
TEST_F(AssetsManagerSafetyTest, TwoUpdatersStartedInOneFrameBothInstall) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string tag = std::to_string(round);
        auto packageA = numberedFiles("a/", 40);
        auto packageB = numberedFiles("b/", 40);
        packageA.push_back({"shared.txt", "A " + tag});
        packageB.push_back({"shared.txt", "B " + tag});
        ASSERT_TRUE(writePackage(served.file("pkgA.zip"), packageA));
        ASSERT_TRUE(writePackage(served.file("pkgB.zip"), packageB));
        ASSERT_TRUE(writeFile(served.file("versionA"), "A " + tag));
        ASSERT_TRUE(writeFile(served.file("versionB"), "B " + tag));
        UpdateEvents eventsA, eventsB;
        std::vector<AssetsManager*> managers;
        for (auto* heard : {&eventsA, &eventsB}) {
            const std::string which = heard == &eventsA ? "A" : "B";
            auto* manager = AssetsManager::create(
                server.url("/files/pkg" + which + ".zip").c_str(), server.url("/files/version" + which).c_str(),
                storage.c_str(), [heard](int code) { heard->errors.push_back(code); }, nullptr,
                [heard] { heard->successes++; });
            manager->retain();
            managers.push_back(manager);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (AssetsManager* manager : managers) manager->update();
        ASSERT_TRUE(pumpMainThreadUntil([&] {
            return eventsA.finished() && eventsB.finished() && managers[0]->getReferenceCount() == 1 &&
                   managers[1]->getReferenceCount() == 1;
        }));
        EXPECT_EQ(1, eventsA.successes);
        EXPECT_EQ(1, eventsB.successes);
        const auto files = contents(storage);
        for (const PackageEntry& entry : numberedFiles("a/", 40)) EXPECT_EQ(entry.data, files.at(entry.name));
        for (const PackageEntry& entry : numberedFiles("b/", 40)) EXPECT_EQ(entry.data, files.at(entry.name));
        const std::string shared = files.at("shared.txt");
        EXPECT_TRUE(shared == "A " + tag || shared == "B " + tag) << shared;
        EXPECT_EQ(0u, files.count(PackageInstall::stagingFolderName() + std::string("/")));
        for (const auto& file : files) EXPECT_EQ(std::string::npos, file.first.find("stage-update")) << file.first;
        for (AssetsManager* manager : managers) manager->release();
    }
}

// The settings store cannot be written (a folder in the way of its file) when the version
// is stored, and the game then dies: the journal, done, stays while the version is not on
// the disk, also through a recovery that cannot store it either, and the first updater
// made once the store writes again records version 2.
TEST_F(AssetsManagerSafetyTest, ADoneJournalStaysUntilItsVersionIsOnTheDisk) {
    installVersionOne();
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "new a"}, {"new/c.txt", "new c"}}));
    setVersion("2.0\n");
    const std::string store = UserDefault::getInstance()->store()->path();
    const std::string journal = storage + "/" + UpdateJournal::fileName();
    // The store as it is on the disk is kept aside meanwhile, and put back when the game dies.
    PackageInstall::setStepHook([&](const std::string& step) {
        if (step != "store the version") return;
        std::filesystem::rename(store, store + ".kept");
        writeFile(store + "/in-the-way", "");
    });
    runUpdate();
    PackageInstall::setStepHook(nullptr);
    EXPECT_EQ(1, events.successes);
    EXPECT_EQ(0, access(journal.c_str(), F_OK)) << "the version is not on the disk";
    { AssetsManager next(server.url("/files/pkg.zip").c_str(), server.url("/files/version").c_str(), storage.c_str()); }
    EXPECT_EQ(0, access(journal.c_str(), F_OK)) << "the recovery could not store the version either";
    UserDefault::destroyInstance();  // its writes fail: what was not on the disk is lost
    std::filesystem::remove_all(store);
    std::filesystem::rename(store + ".kept", store);

    AssetsManager next(server.url("/files/pkg.zip").c_str(), server.url("/files/version").c_str(), storage.c_str());
    EXPECT_EQ("2.0\n", next.getVersion());
    EXPECT_NE(0, access(journal.c_str(), F_OK));
    EXPECT_EQ("new a", readFile(storage + "/a.txt"));
    EXPECT_EQ("new c", readFile(storage + "/new/c.txt"));
}

// ---- in another process ----

// The test program itself, run again with one test: an update set up by the environment,
// which may kill itself before a step, hold at one until a file appears, or make a file
// when it reaches one.
struct ChildUpdate {
    std::string storage, settings, package, version;
    int killAt = 0;  // the step (from 1) before which the process kills itself; 0 none
    std::string holdAt, holdUntil, signalAt, signalFile;
};

ChildUpdate childUpdate(const std::string& storage, const std::string& settings, const std::string& package,
                        const std::string& version) {
    ChildUpdate child;
    child.storage = storage;
    child.settings = settings;
    child.package = package;
    child.version = version;
    return child;
}

pid_t startChild(const ChildUpdate& child) {
    const std::vector<std::string> settings = {
        "STAGE_UPDATE_CHILD_STORAGE=" + child.storage,     "STAGE_UPDATE_CHILD_SETTINGS=" + child.settings,
        "STAGE_UPDATE_CHILD_PACKAGE=" + child.package,     "STAGE_UPDATE_CHILD_VERSION=" + child.version,
        "STAGE_UPDATE_CHILD_KILL_AT=" + std::to_string(child.killAt),
        "STAGE_UPDATE_CHILD_HOLD_AT=" + child.holdAt,      "STAGE_UPDATE_CHILD_HOLD_UNTIL=" + child.holdUntil,
        "STAGE_UPDATE_CHILD_SIGNAL_AT=" + child.signalAt,  "STAGE_UPDATE_CHILD_SIGNAL_FILE=" + child.signalFile};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("STAGE_UPDATE_CHILD_", 0) != 0) env.push_back(*e);
    for (const std::string& s : settings) env.push_back(const_cast<char*>(s.c_str()));
    env.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=AssetsManagerChildProcess.DISABLED_Update";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {&program[0], &filter[0], &disabled[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The child's wait status.
int finishChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string childSetting(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

TEST(AssetsManagerChildProcess, DISABLED_Update) {
    const std::string storage = childSetting("STAGE_UPDATE_CHILD_STORAGE");
    ASSERT_FALSE(storage.empty());
    FileUtilsLinux::setCachesFolder(childSetting("STAGE_UPDATE_CHILD_SETTINGS"));
    FileUtilsLinux::setWritableFolder(childSetting("STAGE_UPDATE_CHILD_SETTINGS"));
    const int killAt = std::atoi(childSetting("STAGE_UPDATE_CHILD_KILL_AT").c_str());
    const std::string holdAt = childSetting("STAGE_UPDATE_CHILD_HOLD_AT");
    const std::string holdUntil = childSetting("STAGE_UPDATE_CHILD_HOLD_UNTIL");
    const std::string signalAt = childSetting("STAGE_UPDATE_CHILD_SIGNAL_AT");
    const std::string signalFile = childSetting("STAGE_UPDATE_CHILD_SIGNAL_FILE");
    std::atomic<int> steps{0};
    PackageInstall::setStepHook([&](const std::string& step) {
        if (++steps == killAt) raise(SIGKILL);
        if (step == signalAt) writeFile(signalFile, step);
        if (step == holdAt) waitForFile(holdUntil);
    });
    UpdateEvents heard;
    auto* manager = AssetsManager::create(
        childSetting("STAGE_UPDATE_CHILD_PACKAGE").c_str(), childSetting("STAGE_UPDATE_CHILD_VERSION").c_str(),
        storage.c_str(), [&heard](int code) { heard.errors.push_back(code); }, nullptr,
        [&heard] { heard.successes++; });
    manager->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return heard.finished() && manager->getReferenceCount() == 1; }));
    manager->release();
    PackageInstall::setStepHook(nullptr);
    EXPECT_EQ(1, heard.successes);
    EXPECT_TRUE(heard.errors.empty());
}

// Killed before each step of an install in turn (unpacking, the journal, each folder made,
// each file kept aside and moved, the journal marked done, the version stored, the journal
// removed), then the next updater made for the folder: the folder is wholly version 1 with
// version 1 recorded, or wholly version 2 with version 2 recorded, and nothing of the
// updater's is left but its lock.
TEST_F(AssetsManagerSafetyTest, AnInstallKilledBeforeAnyStepIsWhollyOldOrWhollyNew) {
    installVersionOne();
    const auto versionOne = contents(storage);
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "new a"},
                                                      {"sub/b.txt", "new b"},
                                                      {"new/c.txt", "new c"},
                                                      {"d.txt", "new d"}}));
    setVersion("2.0\n");
    auto versionTwo = versionOne;
    versionTwo["a.txt"] = "new a";
    versionTwo["sub/b.txt"] = "new b";
    versionTwo["new/"] = "";
    versionTwo["new/c.txt"] = "new c";
    versionTwo["d.txt"] = "new d";

    int rolledBack = 0, finished = 0;
    bool completed = false;
    for (int killAt = 1; !completed && killAt < 40; ++killAt) {
        SCOPED_TRACE("killed before step " + std::to_string(killAt));
        // A copy of the folder and the settings of version 1 for each run.
        TempDir folder;
        TempDir settingsOfRun;
        const std::string runStorage = folder.file("store");
        std::filesystem::copy(storage, runStorage, std::filesystem::copy_options::recursive);
        std::filesystem::copy(settings.path(), settingsOfRun.path(), std::filesystem::copy_options::recursive);
        ChildUpdate child = childUpdate(runStorage, settingsOfRun.path(), server.url("/files/pkg.zip"),
                                        server.url("/files/version"));
        child.killAt = killAt;
        const pid_t pid = startChild(child);
        ASSERT_GT(pid, 0);
        const int status = finishChild(pid);
        completed = WIFEXITED(status);
        if (completed) {
            EXPECT_EQ(0, WEXITSTATUS(status)) << "the update did not succeed";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        // The next start: the settings as the child left them, and an updater for the folder.
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder(settingsOfRun.path());
        {
            AssetsManager next(server.url("/files/pkg.zip").c_str(), server.url("/files/version").c_str(),
                               runStorage.c_str());
            const auto after = contents(runStorage);
            std::map<std::string, std::string> withoutPackage = after;
            withoutPackage.erase(AssetsManager::packageFileName(server.url("/files/pkg.zip")));
            const std::string version = next.getVersion();
            if (version == "1.2\n") {
                EXPECT_EQ(versionOne, withoutPackage);
                rolledBack++;
            } else {
                EXPECT_EQ("2.0\n", version);
                EXPECT_EQ(versionTwo, after);
                finished++;
            }
        }
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder(settings.path());
    }
    EXPECT_TRUE(completed);
    // Four entries unpacked, the journal, one folder, two files kept aside and four moved:
    // rolled back. Killed before the journal is marked done it is rolled back too; before
    // the version is stored or the journal removed, and not killed: finished.
    EXPECT_EQ(13, rolledBack);
    EXPECT_EQ(3, finished);
}

// The same race in two processes: B starts while A holds before moving a.txt, and A goes on
// only once B waits for the folder; both install wholly, B last.
TEST_F(AssetsManagerSafetyTest, AnUpdaterInAnotherProcessWaitsForTheFolder) {
    installVersionOne();
    serveTwoPackages();
    TempDir marks, settingsA, settingsB;
    ChildUpdate a = childUpdate(storage, settingsA.path(), server.url("/files/pkgA.zip"), server.url("/files/versionA"));
    a.signalAt = a.holdAt = "move a.txt into place";
    a.signalFile = marks.file("a-holds");
    a.holdUntil = marks.file("b-waits");
    ChildUpdate b = childUpdate(storage, settingsB.path(), server.url("/files/pkgB.zip"), server.url("/files/versionB"));
    b.signalAt = "wait for the storage folder";
    b.signalFile = marks.file("b-waits");
    const pid_t pidA = startChild(a);
    ASSERT_GT(pidA, 0);
    const bool aHolds = waitForFile(marks.file("a-holds"));
    const pid_t pidB = aHolds ? startChild(b) : -1;
    if (!aHolds || pidB < 0) writeFile(marks.file("b-waits"), "");  // let A end
    const int statusA = finishChild(pidA);
    ASSERT_TRUE(aHolds);
    ASSERT_GT(pidB, 0);
    const int statusB = finishChild(pidB);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    EXPECT_EQ(afterAThenB(), contents(storage));
}

// ---- links and stray files ----

// A link or a file where the updater keeps its own files is removed, never followed, and
// the update goes on; an entry under a folder link fails the update and writes nothing
// through it.
TEST_F(AssetsManagerSafetyTest, LinksAndStrayFilesAreRemovedNotFollowed) {
    TempDir elsewhere;
    struct Case {
        std::string what;
        std::string name;      // in the storage folder
        std::string linkTo;    // "folder", "file", "" (a plain file), or no link: "empty folder" or
                               // "full folder" (a file and a link to the folder elsewhere in it)
        std::vector<PackageEntry> entries;
        bool installs;
    };
    const std::string package = AssetsManager::packageFileName(server.url("/files/pkg.zip"));
    const std::vector<Case> cases = {
        {"the staging folder a link to a folder", PackageInstall::stagingFolderName(), "folder", {}, true},
        {"the staging folder a link to a file", PackageInstall::stagingFolderName(), "file", {}, true},
        {"the staging folder a plain file", PackageInstall::stagingFolderName(), "", {}, true},
        {"the lock a link to a file", UpdateLock::fileName(), "file", {}, true},
        {"the journal a link to a file", UpdateJournal::fileName(), "file", {}, true},
        {"the journal's new copy a link to a file", UpdateJournal::fileName() + std::string(".part"), "file", {}, true},
        {"the journal an empty folder", UpdateJournal::fileName(), "empty folder", {}, true},
        {"the journal a folder with a link in it", UpdateJournal::fileName(), "full folder", {}, true},
        {"the journal's new copy an empty folder", UpdateJournal::fileName() + std::string(".part"), "empty folder", {},
         true},
        {"the journal's new copy a folder with a link in it", UpdateJournal::fileName() + std::string(".part"),
         "full folder", {}, true},
        {"the package file a link to a file", package, "file", {}, true},
        {"an entry under a folder link", "linked", "folder", {{"ok.txt", "fine"}, {"linked/x.txt", "evil"}}, false},
        {"a folder entry over a folder link", "linked", "folder", {{"ok.txt", "fine"}, {"linked/", ""}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(elsewhere.path());
        ASSERT_TRUE(writeFile(elsewhere.file("folder/precious.txt"), "precious"));
        ASSERT_TRUE(writeFile(elsewhere.file("file"), "precious file"));
        const std::string placed = storage + "/" + c.name;
        std::filesystem::remove_all(placed);
        if (c.linkTo.empty()) {
            ASSERT_TRUE(writeFile(placed, "stray"));
        } else if (c.linkTo == "empty folder") {
            ASSERT_TRUE(std::filesystem::create_directories(placed));
        } else if (c.linkTo == "full folder") {
            ASSERT_TRUE(writeFile(placed + "/stray.txt", "stray"));
            ASSERT_EQ(0, symlink(elsewhere.file("folder").c_str(), (placed + "/link").c_str()));
        } else {
            ASSERT_EQ(0, symlink(elsewhere.file(c.linkTo).c_str(), placed.c_str()));
        }
        UserDefault::getInstance()->setStringForKey(
            AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str(), "");
        setVersion("v " + c.what);
        ASSERT_TRUE(writePackage(served.file("pkg.zip"),
                                 c.entries.empty() ? std::vector<PackageEntry>{{"a.txt", c.what}} : c.entries));
        runUpdate();
        EXPECT_EQ("precious", readFile(elsewhere.file("folder/precious.txt")));
        EXPECT_EQ("precious file", readFile(elsewhere.file("file")));
        EXPECT_EQ(std::set<std::string>({"folder", "file"}), listFolder(elsewhere.path()));
        EXPECT_EQ(std::set<std::string>({"precious.txt"}), listFolder(elsewhere.file("folder")));
        if (c.installs) {
            EXPECT_EQ(1, events.successes);
            EXPECT_EQ(c.what, readFile(storage + "/a.txt"));
            struct stat info;
            if (c.name == UpdateLock::fileName()) {
                ASSERT_EQ(0, lstat(placed.c_str(), &info));
                EXPECT_TRUE(S_ISREG(info.st_mode)) << "the lock is a file of its own now";
            } else {
                EXPECT_NE(0, lstat(placed.c_str(), &info)) << "the stray file or link is gone";
            }
        } else {
            EXPECT_EQ(std::vector<int>{3}, events.errors);
            EXPECT_EQ("", readFile(storage + "/ok.txt"));
            struct stat info;
            ASSERT_EQ(0, lstat(placed.c_str(), &info));
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the game's link stays";
            std::filesystem::remove(placed);
        }
    }
}

// The file's bytes when `path` is a regular file (reading a FIFO would wait), else "".
std::string fileAt(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? readFile(path) : std::string();
}

// A FIFO, a socket or a folder (a file and a link in it) where the updater keeps its own
// files (the package file, also one recorded as downloaded, the lock, an entry of the
// staging folder, put there while the package unpacks) is removed, or replaced by a file
// of the updater's, and never opened: opening a FIFO waits for its other end, and with
// the worker the folder's lock, so every later update of the folder would wait too. The
// update goes on and installs. A FIFO where files kept aside go is passed by, unopened.
TEST_F(AssetsManagerSafetyTest, AnythingButAFileWhereTheUpdaterKeepsItsFilesIsRemovedUnopened) {
    TempDir elsewhere;
    ASSERT_TRUE(writeFile(elsewhere.file("folder/precious.txt"), "precious"));
    const std::string package = packageName();
    const std::string staged = PackageInstall::stagingFolderName() + std::string("/0");
    const std::string kept = ".stage-update-kept";
    struct Case {
        std::string name;  // in the storage folder
        std::string kind;  // "FIFO", "socket" or "folder"
        bool downloaded;   // the package is recorded as downloaded
    };
    const std::vector<Case> cases = {
        {package, "FIFO", false}, {package, "FIFO", true}, {package, "socket", false}, {package, "folder", false},
        {kLock, "FIFO", false},   {kLock, "folder", false}, {staged, "FIFO", false},  {staged, "socket", false},
        {kept, "FIFO", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.downloaded ? "recorded as downloaded, " : "") + "a " + c.kind + " as " + c.name;
        SCOPED_TRACE(what);
        const std::string placed = storage + "/" + c.name;
        std::unique_ptr<WatchedFifo> fifo;
        const auto place = [&] {
            if (c.kind == "FIFO") {
                fifo = std::make_unique<WatchedFifo>(placed);
                EXPECT_TRUE(fifo->made());
            } else if (c.kind == "socket") {
                EXPECT_EQ(0, mknod(placed.c_str(), S_IFSOCK | 0600, 0));
            } else {
                EXPECT_TRUE(writeFile(placed + "/stray.txt", "stray"));
                EXPECT_EQ(0, symlink(elsewhere.file("folder").c_str(), (placed + "/link").c_str()));
            }
        };
        // An entry of the staging folder is put there once the install has made the folder.
        if (c.name == staged) {
            PackageInstall::setStepHook([&](const std::string& step) {
                if (step == "unpack entry 0") place();
            });
        } else {
            std::filesystem::remove_all(placed);
            place();
        }
        // A file to keep aside, for the settling that starts the update.
        if (c.name == kept) ASSERT_TRUE(writeFile(storage + "/" + PackageInstall::stagingFolderName() + "/0.old", "old"));
        setVersion("v " + what);
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", what}}));
        if (c.downloaded) {
            UserDefault::getInstance()->setStringForKey(
                AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str(), "v " + what);
        }
        runUpdate();
        PackageInstall::setStepHook(nullptr);
        EXPECT_EQ(1, events.successes);
        EXPECT_TRUE(events.errors.empty());
        EXPECT_EQ(what, fileAt(storage + "/a.txt"));
        if (fifo) {
            EXPECT_FALSE(fifo->heldAReader()) << "the FIFO was opened for reading";
            EXPECT_FALSE(fifo->heldAWriter()) << "the FIFO was opened for writing";
        }
        EXPECT_EQ("precious", readFile(elsewhere.file("folder/precious.txt")));
        struct stat info;
        if (c.name == kLock) {
            ASSERT_EQ(0, lstat(placed.c_str(), &info));
            EXPECT_TRUE(S_ISREG(info.st_mode)) << "the lock is a file of its own now";
        } else if (c.name == kept) {
            ASSERT_EQ(0, lstat(placed.c_str(), &info));
            EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "nothing of the updater's removes what is there";
            EXPECT_EQ("old", fileAt(storage + "/" + kept + "-2/0.old"));
            std::filesystem::remove(placed);
        } else {
            EXPECT_NE(0, lstat(placed.c_str(), &info)) << "it is gone";
        }
        fifo.reset();
    }
}

// ---- the file system refusing writes ----

// Files that may not grow past a limit, from none to more than the package unpacks to (a
// disk filling up): each update ends wholly as before with an error or wholly new with
// success, the player's file stays, an unpack that fails says the system's reason, and the
// next update, without the limit, succeeds.
TEST_F(AssetsManagerSafetyTest, UpdatesUnderAFileSizeLimitEndWhollyOldOrWhollyNew) {
    installVersionOne();
    const std::string large(50000, 'r');  // deflates to little: the package downloads, its unpack fails
    const std::vector<PackageEntry> two = {
        {"a.txt", "new a"}, {"r1.txt", large}, {"sub/r2.txt", large}, {"new/r3.txt", "r3"}};
    const std::vector<PackageEntry> three = {{"a.txt", "a three"}, {"r1.txt", "r1 three"}};
    const auto withoutPackage = [&] {
        auto files = contents(storage);
        files.erase(packageName());
        return files;
    };
    LogCapture log;
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), two));
    ASSERT_LT(std::filesystem::file_size(served.file("pkg.zip")), 2000u) << "the package itself fits the limits below";
    for (const rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(2000), rlim_t(10000), rlim_t(100000)}) {
        SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
        const auto before = withoutPackage();
        const std::string versionBefore = currentCode();
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), two));
        setVersion("2 " + std::to_string(limit));
        ASSERT_TRUE(withFileSizeLimit(limit, [&] { runUpdate(); }));
        if (events.successes == 1) {
            EXPECT_TRUE(events.errors.empty());
            auto expected = before;
            for (const PackageEntry& entry : two) expected[entry.name] = entry.data;
            expected["new/"] = "";
            EXPECT_EQ(expected, contents(storage));
            EXPECT_EQ("2 " + std::to_string(limit), currentCode());
        } else {
            EXPECT_EQ(1u, events.errors.size());
            EXPECT_EQ(before, withoutPackage());
            EXPECT_EQ(versionBefore, currentCode());
        }
        EXPECT_EQ("earlier install", readFile(storage + "/keep.txt"));
        // The next update, with room again.
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), three));
        setVersion("3 " + std::to_string(limit));
        runUpdate();
        EXPECT_EQ(1, events.successes);
        EXPECT_EQ("a three", readFile(storage + "/a.txt"));
        EXPECT_EQ("3 " + std::to_string(limit), currentCode());
    }
    size_t unpackLines = 0;
    for (const std::string& line : LogCapture::lines()) {
        // The server answers every request: a download fails only for the file it writes.
        if (line.find("AssetsManager: cannot download the package: ") != std::string::npos)
            EXPECT_NE(std::string::npos, line.find(std::strerror(EFBIG))) << line;
        if (line.find("AssetsManager: cannot unpack ") == std::string::npos) continue;
        ++unpackLines;
        EXPECT_NE(std::string::npos, line.find(std::string("\"r1.txt\": ") + std::strerror(EFBIG))) << line;
    }
    EXPECT_EQ(2u, unpackLines) << "the limits of 2000 and 10000 bytes fail the unpack";
}

// Failures of the file system name the system's reason: a folder made in the way of one
// the install makes, a folder in the way of the package file that cannot be removed (it
// is deeper than the updater goes).
TEST_F(AssetsManagerSafetyTest, FileSystemFailuresSayWhy) {
    installVersionOne();
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"new/c.txt", "new c"}}));
    setVersion("2");
    PackageInstall::setStepHook([&](const std::string& step) {
        if (step == "make the folder new") std::filesystem::create_directory(storage + "/new");
    });
    {
        LogCapture log;
        runUpdate();
        EXPECT_EQ(std::vector<int>{3}, events.errors);
        EXPECT_NE(std::string::npos, LogCapture::all().find(std::string("AssetsManager: cannot make the folder \"new\": ") +
                                                            std::strerror(EEXIST)))
            << LogCapture::all();
    }
    PackageInstall::setStepHook(nullptr);
    UserDefault::getInstance()->setStringForKey(
        AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str(), "");
    const std::string package = storage + "/" + packageName();
    std::filesystem::remove(package);
    std::string deep = package;
    for (int depth = 0; depth < 80; ++depth) deep += "/d";
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    LogCapture log;
    runUpdate();
    EXPECT_EQ(std::vector<int>{0}, events.errors);
    EXPECT_NE(std::string::npos, LogCapture::all().find("AssetsManager: cannot create the package file " + package +
                                                        ": " + std::strerror(EISDIR)))
        << LogCapture::all();
}

// A storage folder that does not exist: nothing to lock, error 0, and nothing is made.
TEST_F(AssetsManagerSafetyTest, AMissingStorageFolderFailsWithCodeZero) {
    const std::string absent = outer.file("absent");
    LogCapture log;
    runUpdate("/files/pkg.zip", "/files/version",
              [&](AssetsManager* manager) { manager->setStoragePath(absent.c_str()); });
    EXPECT_EQ(std::vector<int>{0}, events.errors);
    EXPECT_NE(std::string::npos, LogCapture::all().find("AssetsManager: cannot lock the storage folder " + absent + "/: "))
        << LogCapture::all();
    EXPECT_EQ(std::set<std::string>({"store"}), listFolder(outer.path()));
}

}  // namespace
