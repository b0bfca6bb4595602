#include "stage/extension/AssetsManager.h"
#include "extension/AssetsManagerTestSupport.h"
#include "stage/extension/PackageInstall.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/TransferWorkers.h"
#include "stage/scene/Director.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/MainThreadPump.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "support/ZipPackage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace stage;
using namespace stage::extension;
using stage::test::AssetsManagerTest;
using stage::test::HttpPeer;
using stage::test::kLock;
using stage::test::listFolder;
using stage::test::noteOf;
using stage::test::snapshot;
using stage::test::UpdateEvents;
using stage::test::LogCapture;
using stage::test::PackageEntry;
using stage::test::PeakMemory;
using stage::test::pumpMainThreadUntil;
using stage::test::runPostedFunctions;
using stage::test::readFile;
using stage::test::TempDir;
using stage::test::writePackage;
using stage::test::writePackageDeclaring;
using stage::test::writeFile;

namespace {

TEST_F(AssetsManagerTest, UpdateInstallsPackageAndPutsStorageFirst) {
    const mode_t previousMask = umask(022);
    runUpdate();
    const mode_t maskAfter = umask(previousMask);
    EXPECT_EQ(022u, maskAfter);  // left alone

    EXPECT_EQ(1, events.successes);
    EXPECT_TRUE(events.errors.empty());
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(100, events.progress.back());
    EXPECT_EQ("alpha", readFile(storage + "/a.txt"));
    EXPECT_EQ("beta", readFile(storage + "/sub/dir/b.txt"));
    EXPECT_EQ("earlier install", readFile(storage + "/keep.txt"));
    struct stat info;
    ASSERT_EQ(0, stat((storage + "/sub/dir").c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 07777);
    // The package is removed; the lock file stays.
    EXPECT_EQ(std::set<std::string>({"a.txt", "sub", "keep.txt", kLock}), listFolder(storage));
    EXPECT_EQ("1.2\n", currentCode());
    EXPECT_EQ("", downloadedCode());
    ASSERT_FALSE(FileUtils::getInstance()->getSearchPaths().empty());
    EXPECT_EQ(storage + "/", FileUtils::getInstance()->getSearchPaths().front());

    // The same version again: nothing new.
    runUpdate();
    EXPECT_EQ(std::vector<int>{2}, events.errors);
    EXPECT_EQ(storage + "/", FileUtils::getInstance()->getSearchPaths().front());
}

TEST_F(AssetsManagerTest, RefusedUrlsAndABusyUpdaterAreSilent) {
    for (const char* package : {"/files/pkg.ZIP", ""}) {
        events = UpdateEvents();
        auto* manager = makeUpdater(package);
        if (!*package) manager->setPackageUrl("");
        manager->update();
        // Nothing started: a check or a download would hold the updater until its last
        // posted function has run.
        EXPECT_EQ(1u, manager->getReferenceCount()) << package;
        runPostedFunctions();
        EXPECT_FALSE(events.finished()) << package;
        manager->release();
    }
    events = UpdateEvents();
    AssetsManager* manager = makeUpdater();
    manager->update();
    manager->update();  // busy
    // Once only the test holds it, every function either update posted has run.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return events.finished() && manager->getReferenceCount() == 1; }));
    EXPECT_EQ(1, events.successes);
    EXPECT_TRUE(events.errors.empty());
    manager->release();
}

// Each download reports its own percents, whatever came before it in the process: a
// package that comes whole in one piece, after another update's 100 or after a download
// cut half-way, still says each percent it reaches once, rising, and 100 before its
// success. A cut download never says 100; a missing package says nothing.
TEST_F(AssetsManagerTest, EachDownloadReportsItsOwnPercents) {
    ASSERT_TRUE(writePackage(served.file("large.zip"), {{"large.txt", noteOf(4 << 20)}}));
    ASSERT_TRUE(writePackage(served.file("small.zip"), {{"small.txt", "s"}}));
    ASSERT_TRUE(writePackage(served.file("after.zip"), {{"after.txt", "a"}}));
    const struct {
        const char* package;
        bool succeeds;
    } updates[] = {
        {"/files/large.zip", true}, {"/files/small.zip", true}, {"/files/pkg.zip", true},
        {"/truncated?cut.zip", false}, {"/files/after.zip", true}, {"/status/404?missing.zip", false},
    };
    for (const auto& update : updates) {
        SCOPED_TRACE(update.package);
        runUpdate(update.package);
        const std::vector<int>& heard = events.progress;
        for (size_t i = 1; i < heard.size(); ++i) EXPECT_LT(heard[i - 1], heard[i]) << testing::PrintToString(heard);
        for (int percent : heard) EXPECT_TRUE(percent > 0 && percent <= 100) << testing::PrintToString(heard);
        if (update.succeeds) {
            EXPECT_EQ(1, events.successes);
            EXPECT_EQ(100, events.progressAtSuccess) << testing::PrintToString(heard);
        } else {
            EXPECT_EQ(std::vector<int>{1}, events.errors);
            EXPECT_TRUE(heard.empty() || heard.back() < 100) << testing::PrintToString(heard);
        }
    }
    EXPECT_TRUE(events.progress.empty()) << "a missing package reports no progress";
}

TEST_F(AssetsManagerTest, ErrorPagesAreNeitherVersionNorPackage) {
    runUpdate("/files/pkg.zip", "/status/404");
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    EXPECT_EQ("", currentCode());

    runUpdate("/status/500?package.zip");
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    EXPECT_EQ("", UserDefault::getInstance()->getStringForKey(
                      AssetsManager::downloadedVersionCodeKey(server.url("/status/500?package.zip")).c_str()));
    EXPECT_EQ("", readFile(storage + "/a.txt"));
}

TEST_F(AssetsManagerTest, AnUnretainedUpdaterLivesUntilItsLastEvent) {
    // The updater's delegate holds the functions, and they hold this: it goes with the updater.
    auto held = std::make_shared<int>();
    std::weak_ptr<int> updaterAlive = held;
    events = UpdateEvents();
    auto* manager = AssetsManager::create(
        server.url("/files/pkg.zip").c_str(), server.url("/files/version").c_str(), storage.c_str(),
        [this, held](int code) { events.errors.push_back(code); },
        [this](int percent) { events.progress.push_back(percent); }, [this] { events.successes++; });
    held.reset();
    manager->update();
    PoolManager::getInstance()->getCurrentPool()->clear();  // nobody holds it now
    ASSERT_TRUE(pumpMainThreadUntil([&] { return updaterAlive.expired(); }));
    EXPECT_EQ(1, events.successes);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ("alpha", readFile(storage + "/a.txt"));

    // The same version again: the check's own event reaches a live updater.
    held = std::make_shared<int>();
    updaterAlive = held;
    events = UpdateEvents();
    manager = AssetsManager::create(
        server.url("/files/pkg.zip").c_str(), server.url("/files/version").c_str(), storage.c_str(),
        [this, held](int code) { events.errors.push_back(code); }, nullptr, nullptr);
    held.reset();
    manager->update();
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return updaterAlive.expired(); }));
    EXPECT_EQ(std::vector<int>{2}, events.errors);
}

TEST_F(AssetsManagerTest, HostilePackagesWriteNothingAndLoseNothing) {
    const std::string name600 = std::string(600, 'n');
    struct Case {
        std::string name;
        std::vector<PackageEntry> entries;  // empty with raw set: raw bytes
        std::string raw;
    };
    std::string goodZip;
    {
        TempDir scratch;
        writePackage(scratch.file("g.zip"), {{"a.txt", "alpha"}, {"z.txt", "zed"}});
        goodZip = readFile(scratch.file("g.zip"));
    }
    const std::vector<Case> cases = {
        {"not a zip", {}, "<html>not found</html>"},
        {"cut before the central directory", {}, goodZip.substr(0, goodZip.size() / 2)},
        {"dot-dot first", {{"ok.txt", "fine"}, {"../x", "evil"}}, ""},
        {"dot-dot inside", {{"a/../../x", "evil"}}, ""},
        {"absolute", {{"/abs/x", "evil"}}, ""},
        {"600-byte name", {{name600, "long"}}, ""},
        {"backslash", {{"..\\x", "evil"}}, ""},
        {"symbolic link", {{"link", "/etc", 0120777}}, ""},
        {"the package file itself", {{"ok.txt", "fine"}, {packageName(), "evil"}}, ""},
        {"the package file through ./", {{"ok.txt", "fine"}, {std::string("./") + packageName(), "evil"}}, ""},
        {"the package file as a folder", {{"ok.txt", "fine"}, {packageName() + std::string("//"), ""}}, ""},
        {"empty archive", {}, ""},
        {"the staging folder", {{"ok.txt", "fine"}, {".stage-update-staging/0", "evil"}}, ""},
        {"the staging folder itself", {{"ok.txt", "fine"}, {"./.stage-update-staging/", ""}}, ""},
        // Sizes and checksums are checked before any entry is installed: nothing partial stays.
        {"an entry holding more than it declares", {{"ok.txt", "fine"}, {"liar.txt", noteOf(100000), 0, 1000}}, ""},
        {"an entry holding less than it declares", {{"ok.txt", "fine"}, {"short.txt", noteOf(1000), 0, 100000}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefault::getInstance()->setStringForKey(
            AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str(), "");
        setVersion("bad " + c.name);
        if (c.entries.empty() && !c.raw.empty()) {
            ASSERT_TRUE(writeFile(served.file("pkg.zip"), c.raw));
        } else {
            ASSERT_TRUE(writePackage(served.file("pkg.zip"), c.entries));
        }
        runUpdate();
        EXPECT_EQ(std::vector<int>{3}, events.errors);
        EXPECT_EQ(std::set<std::string>({"store"}), listFolder(outer.path()));
        EXPECT_EQ("earlier install", readFile(storage + "/keep.txt"));
        EXPECT_EQ("", readFile(storage + "/ok.txt"));
        std::set<std::string> inStore = listFolder(storage);
        inStore.erase(packageName());
        EXPECT_EQ(std::set<std::string>({"keep.txt", kLock}), inStore);
    }
}

// An update that fails leaves the files of the one before as they were: none replaced, none
// cut short, no new file or folder, whichever entry fails and however far the install got.
// The package stays for the next update.
TEST_F(AssetsManagerTest, AFailedUpdateLeavesTheInstalledFilesAsTheyWere) {
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"note.txt", "first note"}, {"sub/old.txt", "old"}}));
    runUpdate();
    ASSERT_EQ(1, events.successes);
    const auto installed = snapshot(storage);
    ASSERT_EQ("first note", installed.at("note.txt"));

    const std::string big = noteOf(100000);
    struct Case {
        const char* what;
        std::vector<PackageEntry> entries;
    };
    const std::vector<Case> cases = {
        {"note.txt holds 100,000 bytes and declares 10", {{"fresh.txt", "new"}, {"note.txt", big, 0, 10}}},
        {"note.txt holds 1,000 bytes and declares 100,000", {{"note.txt", noteOf(1000), 0, 100000}}},
        {"a lying entry after entries that replace and add",
         {{"note.txt", "second note"}, {"sub/old.txt", "newer"}, {"new/dir/x.txt", "x"}, {"liar.txt", big, 0, 1000}}},
        // The entries before check out and are moved into place; the last cannot be, and
        // every one before it is put back.
        {"a file over a folder after entries that replace and add",
         {{"note.txt", "second note"}, {"new/y.txt", "y"}, {"sub/old.txt", "newer"}, {"sub", "a file"}}},
        {"a folder over a file after entries that replace and add",
         {{"note.txt", "second note"}, {"new/y.txt", "y"}, {"sub/old.txt/", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setVersion(std::string("bad ") + c.what);
        ASSERT_TRUE(writePackage(served.file("pkg.zip"), c.entries));
        runUpdate();
        EXPECT_EQ(std::vector<int>{3}, events.errors);
        auto after = snapshot(storage);
        EXPECT_EQ(1u, after.erase(packageName())) << "the package stays";
        EXPECT_EQ(installed, after);
        EXPECT_EQ(std::string("bad ") + c.what, downloadedCode());
        EXPECT_EQ("1.2\n", currentCode());
    }

    // A good package replaces the files, and only what it holds is left besides them.
    setVersion("2.0\n");
    ASSERT_TRUE(writePackage(served.file("pkg.zip"),
                             {{"note.txt", "old name"}, {"new/", ""}, {"new/y.txt", "y"}, {"note.txt", "second note"}}));
    runUpdate();
    EXPECT_EQ(1, events.successes);
    auto expected = installed;
    expected["note.txt"] = "second note";
    expected["new/"] = "";
    expected["new/y.txt"] = "y";
    EXPECT_EQ(expected, snapshot(storage));
}

TEST_F(AssetsManagerTest, AnUnzipFailureOfAnOpeningArchiveDoesNotDownloadAgain) {
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"../x", "evil"}}));
    runUpdate();
    EXPECT_EQ(std::vector<int>{3}, events.errors);
    EXPECT_EQ("1.2\n", downloadedCode());
    // The server now has a good package, but the stored one is unzipped again.
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "alpha"}}));
    runUpdate();
    EXPECT_EQ(std::vector<int>{3}, events.errors);
    EXPECT_EQ("", readFile(storage + "/a.txt"));
    // Once the stored package is gone, it is downloaded again.
    ASSERT_EQ(0, std::remove((storage + "/" + packageName()).c_str()));
    runUpdate();
    EXPECT_EQ(1, events.successes);
    EXPECT_EQ("alpha", readFile(storage + "/a.txt"));
}

TEST_F(AssetsManagerTest, AnArchiveThatDoesNotOpenIsDownloadedAgain) {
    ASSERT_TRUE(writeFile(served.file("pkg.zip"), "<html>oops</html>"));
    runUpdate();
    EXPECT_EQ(std::vector<int>{3}, events.errors);
    EXPECT_EQ("", downloadedCode());
    EXPECT_EQ(std::set<std::string>({"keep.txt", kLock}), listFolder(storage)) << "the download is removed";
    ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", "alpha"}}));
    runUpdate();
    EXPECT_EQ(1, events.successes);
    EXPECT_EQ("alpha", readFile(storage + "/a.txt"));
}

TEST_F(AssetsManagerTest, SlowPeersEndWithANetworkError) {
    // Under 1 byte a second for 5 seconds ends the transfer: a stalled version file, a
    // dripping package.
    runUpdate("/files/pkg.zip", "/stall");
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    runUpdate("/drip.zip");
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    EXPECT_EQ(std::set<std::string>({"keep.txt", kLock}), listFolder(storage)) << "the partial download is removed";
    // An unreachable port.
    events = UpdateEvents();
    AssetsManager* manager = makeUpdater();
    manager->setVersionFileUrl("http://127.0.0.1:1/version");
    manager->update();
    ASSERT_TRUE(pumpMainThreadUntil([&] { return events.finished(); }));
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    manager->release();
}

}  // namespace

namespace {

// The check blocks the main thread: a version server that drips for ever or floods ends it
// with a network error, with nothing stored and little memory held.
TEST_F(AssetsManagerTest, HostileVersionServersEndTheCheckWithANetworkError) {
    struct Case {
        const char* what;
        const char* path;
    };
    const Case cases[] = {
        {"512 MiB declared", "/flood/536870912"},
        {"512 MiB streamed without a length", "/flood-stream/536870912"},
        {"4 bytes a second that never end", "/trickle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeakMemory memory;
        LogCapture log;
        unsigned int timeLimit = 0;
        runUpdate("/files/pkg.zip", c.path, [&](AssetsManager* manager) {
            manager->setConnectionTimeout(1);
            manager->setVersionTransferTimeLimit(2);
            timeLimit = manager->getCheckTimeLimit();
            EXPECT_EQ(3u, timeLimit);
        });
        EXPECT_EQ(std::vector<int>{1}, events.errors);
        EXPECT_EQ("", currentCode());
        EXPECT_EQ("", downloadedCode());
        EXPECT_EQ("", readFile(storage + "/a.txt"));
        EXPECT_LT(memory.riseBytes(), 64 * PeakMemory::kMiB);
        const std::string reason = c.path == std::string("/trickle")
                                       ? "(the check's limit is " + std::to_string(timeLimit) + " s)"
                                       : "it is larger than 65536 bytes";
        EXPECT_NE(LogCapture::all().find("cannot fetch the version file: "), std::string::npos) << LogCapture::all();
        EXPECT_NE(LogCapture::all().find(reason), std::string::npos) << LogCapture::all();
    }
    // The check ended by itself, not by the server going away: it still serves.
    runUpdate();
    EXPECT_EQ(1, events.successes);
}

TEST_F(AssetsManagerTest, TheCheckTimeLimitIsTheConnectionTimeOutPlusTheTransferLimit) {
    AssetsManager* manager = makeUpdater();
    EXPECT_EQ(AssetsManager::kCheckConnectAllowance + AssetsManager::kVersionTransferTimeLimit,
              manager->getCheckTimeLimit());
    manager->setConnectionTimeout(4);
    EXPECT_EQ(4 + AssetsManager::kVersionTransferTimeLimit, manager->getCheckTimeLimit());
    manager->setVersionTransferTimeLimit(6);
    EXPECT_EQ(10u, manager->getCheckTimeLimit());
    manager->release();
}

TEST_F(AssetsManagerTest, TheVersionFileSizeLimitIsASetting) {
    // The served version is "1.2\n", 4 bytes.
    runUpdate("/files/pkg.zip", "/files/version", [](AssetsManager* manager) { manager->setMaxVersionFileSize(3); });
    EXPECT_EQ(std::vector<int>{1}, events.errors);
    EXPECT_EQ("", currentCode());
    runUpdate("/files/pkg.zip", "/files/version", [](AssetsManager* manager) { manager->setMaxVersionFileSize(4); });
    EXPECT_EQ(1, events.successes);
    EXPECT_EQ("1.2\n", currentCode());
}

// The sizes the entries declare are added up before anything is written.
TEST_F(AssetsManagerTest, PackagesOverTheUnpackedSizeLimitWriteNothing) {
    const std::string kilo(1000, 'k');
    struct Case {
        const char* what;
        bool lying;               // four entries of 1 byte that declare 2.5 GiB each
        uint64_t limit;           // 0: the default
        bool installs;
    };
    const Case cases[] = {
        {"10 GiB declared", true, 0, false},
        {"3000 bytes against 2999", false, 2999, false},
        {"3000 bytes against 3000", false, 3000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefault::getInstance()->setStringForKey(
            AssetsManager::downloadedVersionCodeKey(server.url("/files/pkg.zip")).c_str(), "");
        setVersion(std::string("v ") + c.what);
        if (c.lying) {
            ASSERT_TRUE(writePackageDeclaring(served.file("pkg.zip"), {"a.txt", "b.txt", "c.txt", "d.txt"}, "x",
                                              0xA0000000ul));
        } else {
            ASSERT_TRUE(writePackage(served.file("pkg.zip"), {{"a.txt", kilo}, {"b.txt", kilo}, {"c.txt", kilo}}));
        }
        const PeakMemory memory;
        runUpdate("/files/pkg.zip", "/files/version", [&](AssetsManager* manager) {
            if (c.limit) manager->setMaxUnpackedSize(c.limit);
        });
        EXPECT_LT(memory.riseBytes(), 64 * PeakMemory::kMiB);
        EXPECT_EQ(std::set<std::string>({"store"}), listFolder(outer.path()));
        std::set<std::string> inStore = listFolder(storage);
        inStore.erase(packageName());
        if (c.installs) {
            EXPECT_EQ(1, events.successes);
            EXPECT_EQ(kilo, readFile(storage + "/c.txt"));
        } else {
            EXPECT_EQ(std::vector<int>{3}, events.errors);
            EXPECT_EQ(std::set<std::string>({"keep.txt", kLock}), inStore);
        }
    }
}

// The game's end (the director's) aborts a download in flight: the server sees the
// connection closed at once, no event comes (the log names curl's reason for the cut), and
// the part downloaded is removed without a downloaded version, so the next update
// downloads the package again. The updater's last event would have given back the
// reference its update holds; with the game over it never runs, so the updater is kept
// past the test.
TEST_F(AssetsManagerTest, TheDirectorsEndAbortsTheDownloadInFlight) {
    static AssetsManager* keptPastTheEnd = nullptr;
    keptPastTheEnd = makeUpdater("/trickle?pkg.zip");
    keptPastTheEnd->update();
    ASSERT_EQ("TRICKLE /trickle?pkg.zip started", server.readLine());
    Director* director = Director::getInstance();
    LogCapture log;
    director->end();
    director->mainLoop();
    EXPECT_EQ("TRICKLE /trickle?pkg.zip hung up", server.readLine());
    const std::set<std::string> installed = {"keep.txt", kLock};
    EXPECT_TRUE(pumpMainThreadUntil([&] { return listFolder(storage) == installed; }))
        << "the part downloaded is removed: " << ::testing::PrintToString(listFolder(storage));
    const std::string cut = "AssetsManager: cannot download the package: Operation was aborted by an application callback";
    EXPECT_NE(std::string::npos, log.all().find(cut)) << log.all();
    EXPECT_EQ("", UserDefault::getInstance()->getStringForKey(
                      AssetsManager::downloadedVersionCodeKey(server.url("/trickle?pkg.zip")).c_str()));
    EXPECT_EQ(0, events.successes);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(events.progress.empty());
}

// A worker still busy when the game's end has waited its time (unpacking, held here at its
// first entry) is left running; what it does afterwards is posted nowhere: the scheduler it
// would post to goes with the director. The test keeps that scheduler, so a function posted
// to it shows, then lets the worker go on to the end of its unpacking.
TEST_F(AssetsManagerTest, AWorkerLeftRunningPastTheDirectorsEndPostsNothingAfterIt) {
    std::promise<void> unpacking;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    PackageInstall::setStepHook([&, released](const std::string& step) {
        if (step != "unpack entry 0" || held.exchange(true)) return;
        unpacking.set_value();
        released.wait();
    });
    static AssetsManager* keptPastTheEnd = nullptr;
    keptPastTheEnd = makeUpdater();
    keptPastTheEnd->update();
    ASSERT_EQ(std::future_status::ready, unpacking.get_future().wait_for(stage::test::kPatience));
    runPostedFunctions();  // what came before: the download's progress and its record
    events = UpdateEvents();

    Director* director = Director::getInstance();
    Scheduler* scheduler = director->getScheduler();
    scheduler->retain();
    {
        LogCapture log;
        director->end();
        director->mainLoop();
        EXPECT_NE(std::string::npos, log.all().find("network: 1 worker thread(s) still busy at the end, left running"))
            << log.all();
    }
    release.set_value();
    EXPECT_TRUE(TransferWorkers::end(stage::test::kPatience));
    PackageInstall::setStepHook(nullptr);
    scheduler->update(1.0f / 60.0f);
    scheduler->release();
    EXPECT_EQ(0, events.successes);
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(events.progress.empty());
}

}  // namespace
