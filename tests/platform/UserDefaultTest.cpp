#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/AtomicFile.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/UserDefaultStore.h"
#include "support/ChildProcess.h"
#include "support/FileMode.h"
#include "support/Patience.h"
#include "support/TempDir.h"

namespace stage {
namespace {

std::vector<std::string> g_log;
void captureLog(const char* line) {
    g_log.emplace_back(line);
}

// The legacy file's path is fixed once per process, so the caches folder is one for the
// whole program; every test gets fresh writable folder, store and legacy file.
const test::TempDir& cachesFolder() {
    static test::TempDir folder;
    return folder;
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtilsLinux::setCachesFolder(cachesFolder().path());
        FileUtilsLinux::setWritableFolder(writable.path());
        FileUtils::destroyInstance();
        UserDefault::destroyInstance();
        std::remove(legacyPath().c_str());
        g_log.clear();
        setLogForwarder(captureLog);
    }
    void TearDown() override {
        setLogForwarder(nullptr);
        UserDefault::destroyInstance();
        std::remove(legacyPath().c_str());
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder("");
        FileUtilsLinux::setCachesFolder("");
    }

    static std::string legacyPath() { return cachesFolder().file("UserDefault.xml"); }
    static void writeLegacy(const std::string& entries) {
        ASSERT_TRUE(test::writeFile(legacyPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  "<userDefaultRoot>" + entries +
                                                  "</userDefaultRoot>\n"));
    }
    static bool legacyExists() { return !test::readFile(legacyPath()).empty(); }

    // Destroys the instance and builds a new one over the same folders: a restart.
    static UserDefault* restart() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    test::TempDir writable;
};

TEST_F(UserDefaultTest, LegacyPathIsInTheCachesFolder) {
    UserDefault::getInstance();
    EXPECT_EQ(UserDefault::getXMLFilePath(), legacyPath());
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefaults) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("a", 7), 7);
    EXPECT_EQ(ud->getIntegerForKey("a"), 0);
    EXPECT_FALSE(ud->getBoolForKey("a"));
    EXPECT_TRUE(ud->getBoolForKey("a", true));
    EXPECT_EQ(ud->getFloatForKey("a", 1.5f), 1.5f);
    EXPECT_EQ(ud->getDoubleForKey("a"), 0.0);
    EXPECT_EQ(ud->getStringForKey("a"), "");
    EXPECT_EQ(ud->getStringForKey("a", "x"), "x");
    ud->setIntegerForKey("a", 3);
    EXPECT_EQ(ud->getIntegerForKey("a", 7), 3);
}

TEST_F(UserDefaultTest, NullKeysReadAsAbsentAndStoreNothing) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey(nullptr, 5);
    ud->setStringForKey(nullptr, "x");
    EXPECT_EQ(ud->getIntegerForKey(nullptr, 9), 9);
    EXPECT_EQ(ud->getStringForKey(nullptr, "d"), "d");
    ud->flush();
    EXPECT_EQ(test::readFile(writable.file("UserDefault.store")), "");
}

TEST_F(UserDefaultTest, EveryKindSurvivesARestart) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setBoolForKey("sound", true);
    ud->setIntegerForKey("score", -123456);
    ud->setFloatForKey("volume", 0.1f);
    ud->setDoubleForKey("pi", 3.141592653589793);
    ud->setStringForKey("name", "tab\there\nnew line \\ and \xE4\xB8\xAD");
    ud->setDoubleForKey("nan", std::nan(""));

    ud = restart();  // the store is written when the instance goes
    EXPECT_TRUE(ud->getBoolForKey("sound"));
    EXPECT_EQ(ud->getIntegerForKey("score"), -123456);
    EXPECT_EQ(ud->getFloatForKey("volume"), 0.1f);
    EXPECT_EQ(ud->getDoubleForKey("volume"), static_cast<double>(0.1f));  // as before the restart
    EXPECT_EQ(ud->getDoubleForKey("pi"), 3.141592653589793);
    EXPECT_EQ(ud->getStringForKey("name"), "tab\there\nnew line \\ and \xE4\xB8\xAD");
    EXPECT_TRUE(std::isnan(ud->getDoubleForKey("nan")));
}

TEST_F(UserDefaultTest, FlushWritesTheFileAtOnce) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("level", 4);
    EXPECT_EQ(test::readFile(writable.file("UserDefault.store")), "");
    ud->flush();
    // A second store over the same file sees the value without any restart.
    UserDefaultStore other(writable.file("UserDefault.store"));
    ASSERT_TRUE(other.get("level").has_value());
    EXPECT_EQ(other.get("level")->toInt(), 4);
}

// Reads across kinds follow the platform store's conversions.
TEST_F(UserDefaultTest, ReadsAcrossKinds) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("i", 5);
    ud->setStringForKey("digits", "  42abc");
    ud->setStringForKey("neg", "-17.9");
    ud->setStringForKey("huge", "99999999999999999999");
    ud->setStringForKey("word", "abc");
    ud->setStringForKey("yes", "Yes");
    ud->setStringForKey("zeros", "007");
    ud->setStringForKey("hex", "0x10");
    ud->setFloatForKey("f", 2.5f);
    ud->setDoubleForKey("d", 3.75);
    ud->setDoubleForKey("big", 1e20);
    ud->setBoolForKey("b", true);

    EXPECT_EQ(ud->getStringForKey("i", "default"), "5");
    EXPECT_EQ(ud->getStringForKey("f"), "2.5");
    EXPECT_EQ(ud->getStringForKey("d"), "3.75");
    EXPECT_EQ(ud->getStringForKey("b"), "1");
    EXPECT_EQ(ud->getIntegerForKey("digits"), 42);
    EXPECT_EQ(ud->getIntegerForKey("neg"), -17);
    EXPECT_EQ(ud->getIntegerForKey("huge"), 2147483647);
    EXPECT_EQ(ud->getIntegerForKey("word", 8), 0);  // present, so not the default
    EXPECT_EQ(ud->getIntegerForKey("d"), 3);
    EXPECT_EQ(ud->getIntegerForKey("big"), 2147483647);
    EXPECT_EQ(ud->getDoubleForKey("neg"), -17.9);
    EXPECT_EQ(ud->getDoubleForKey("hex"), 0.0);
    EXPECT_EQ(ud->getFloatForKey("i"), 5.0f);
    EXPECT_TRUE(ud->getBoolForKey("yes"));
    EXPECT_TRUE(ud->getBoolForKey("zeros"));
    EXPECT_FALSE(ud->getBoolForKey("word", true));
    EXPECT_TRUE(ud->getBoolForKey("i"));
}

TEST_F(UserDefaultTest, LegacyEntryMovesIntoTheStoreOnFirstRead) {
    writeLegacy("<a>12</a><b>keep</b>");
    UserDefault* ud = UserDefault::getInstance();
    ASSERT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_EQ(ud->getIntegerForKey("a"), 12);
    EXPECT_EQ(test::readFile(legacyPath()).find("<a>"), std::string::npos);
    EXPECT_NE(test::readFile(legacyPath()).find("<b>keep</b>"), std::string::npos);
    // Stored and written at once: a fresh store over the file has it.
    UserDefaultStore other(writable.file("UserDefault.store"));
    ASSERT_TRUE(other.get("a").has_value());
    EXPECT_EQ(other.get("a")->toInt(), 12);

    EXPECT_EQ(ud->getStringForKey("b"), "keep");
    EXPECT_TRUE(legacyExists());  // the root is empty, but only the next lookup deletes it
    EXPECT_EQ(ud->getIntegerForKey("c", 3), 3);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(ud->getStringForKey("b"), "keep");
}

TEST_F(UserDefaultTest, LegacyConversions) {
    writeLegacy("<yes>yes</yes><t>true</t><f>2.25</f><d>0.1</d><empty/><i>-3x</i>");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->getBoolForKey("yes", true));
    EXPECT_TRUE(ud->getBoolForKey("t"));
    EXPECT_EQ(ud->getFloatForKey("f"), 2.25f);
    EXPECT_EQ(ud->getDoubleForKey("d"), 0.1);
    EXPECT_EQ(ud->getIntegerForKey("i"), -3);
    // An entry without text is removed and the store is asked instead.
    EXPECT_EQ(ud->getIntegerForKey("empty", 6), 6);
    EXPECT_EQ(test::readFile(legacyPath()).find("empty"), std::string::npos);
}

TEST_F(UserDefaultTest, AWriteRemovesTheLegacyEntryWhateverItsKind) {
    writeLegacy("<a>12</a><b>x</b>");
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("a", "text");
    EXPECT_EQ(test::readFile(legacyPath()).find("<a>"), std::string::npos);
    EXPECT_EQ(ud->getStringForKey("a"), "text");
}

TEST_F(UserDefaultTest, MalformedLegacyFileIsLoggedAndIgnored) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("a", 1);
    ASSERT_TRUE(test::writeFile(legacyPath(), "not xml at all"));
    EXPECT_EQ(ud->getIntegerForKey("a"), 1);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "read root node error\n");
    EXPECT_TRUE(legacyExists());
}

TEST_F(UserDefaultTest, CorruptStoreIsSetAsideAndTheStoreStartsEmpty) {
    ASSERT_TRUE(test::writeFile(writable.file("UserDefault.store"), "garbage\x01\x02"));
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("a", 4), 4);
    EXPECT_EQ(test::readFile(writable.file("UserDefault.store.corrupt")), "garbage\x01\x02");
    ASSERT_FALSE(g_log.empty());
    EXPECT_NE(g_log.back().find("is corrupt"), std::string::npos);
    ud->setIntegerForKey("a", 2);
    EXPECT_EQ(restart()->getIntegerForKey("a"), 2);
}

// A store damaged in some lines keeps every line that reads; the original is kept beside
// it and the log names each value lost.
TEST_F(UserDefaultTest, ADamagedStoreKeepsEveryValueThatReads) {
    const std::string head = "stage-user-defaults 1\nb\tuserislogout\t1\ns\tuserarray\t[{\"yjacc\":\"YJ10000001\"}]\n";
    const struct {
        std::string tail;
        std::string lostLine;
    } cases[] = {
        {"i\tscore\t1", "line 4 of '" + writable.file("UserDefault.store") + "' is cut off; the value of 'score' is lost"},
        {"i\tsco", "line 4 of '" + writable.file("UserDefault.store") + "' is cut off; a value is lost"},
        {"x\tscore\t12\ni\tlevel\t3\n",
         "line 4 of '" + writable.file("UserDefault.store") + "' cannot be read; the value of 'score' is lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        UserDefault::destroyInstance();
        std::filesystem::remove_all(writable.path());
        std::filesystem::create_directories(writable.path());
        ASSERT_TRUE(test::writeFile(writable.file("UserDefault.store"), head + c.tail));
        g_log.clear();
        UserDefault* ud = UserDefault::getInstance();
        EXPECT_TRUE(ud->getBoolForKey("userislogout"));
        EXPECT_EQ(ud->getStringForKey("userarray"), "[{\"yjacc\":\"YJ10000001\"}]");
        EXPECT_EQ(ud->getIntegerForKey("score", -1), -1);
        EXPECT_EQ(ud->getIntegerForKey("level", 3), 3);
        EXPECT_EQ(test::readFile(writable.file("UserDefault.store.corrupt")), head + c.tail);
        ASSERT_GE(g_log.size(), 2u);
        EXPECT_EQ(g_log[0], "UserDefault: " + c.lostLine + "\n");
        EXPECT_NE(g_log.back().find("was damaged; kept"), std::string::npos) << g_log.back();
        // Mended on disk: the next start reads it whole and sets nothing more aside.
        g_log.clear();
        EXPECT_TRUE(restart()->getBoolForKey("userislogout"));
        EXPECT_TRUE(g_log.empty());
        EXPECT_FALSE(std::filesystem::exists(writable.file("UserDefault.store.corrupt.1")));
    }
}

// What the game saves is the player's: owner only, whatever the umask lets others have.
TEST_F(UserDefaultTest, TheStoreIsWrittenForItsOwnerOnly) {
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        test::ScopedUmask umask(mask);
        std::remove(writable.file("UserDefault.store").c_str());
        UserDefault* ud = restart();
        ud->setIntegerForKey("a", 1);
        ud->flush();
        EXPECT_EQ(test::modeOf(writable.file("UserDefault.store")), 0600u);
    }
}

// A save keeps a mode the user made stricter and tightens a looser one.
TEST_F(UserDefaultTest, ASaveNeverLoosensTheFileMode) {
    test::ScopedUmask umask(022);
    const struct {
        mode_t before, after;
    } cases[] = {{0644, 0600}, {0666, 0600}, {0600, 0600}, {0400, 0400}, {0200, 0200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        UserDefault* ud = restart();
        ud->setIntegerForKey("a", static_cast<int>(c.before));
        ud->flush();
        ASSERT_EQ(::chmod(writable.file("UserDefault.store").c_str(), c.before), 0);
        ud->setIntegerForKey("a", 2);
        ud->flush();
        EXPECT_EQ(test::modeOf(writable.file("UserDefault.store")), c.after);
    }
    // The legacy file, rewritten when an entry leaves it, is tightened as well.
    writeLegacy("<a>1</a><b>2</b>");
    ASSERT_EQ(::chmod(legacyPath().c_str(), 0644), 0);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("a"), 1);
    EXPECT_EQ(test::modeOf(legacyPath()), 0600u);
}

// A write that the disk refuses says why, as the system puts it, and leaves the file it
// would have replaced as it was; the store's changes stay pending and go out with the next
// save that can write. The child's file-size limit refuses the writes as a full disk would.
TEST_F(UserDefaultTest, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    const std::string store = writable.file("UserDefault.store");
    UserDefault::getInstance()->setIntegerForKey("score", 1);
    UserDefault::destroyInstance();
    const std::string big(8192, 'x');
    writeLegacy("<a>5</a><b>" + big + "</b>");
    const std::string legacyBefore = test::readFile(legacyPath());
    const std::string report = writable.file("report");
    const int status = test::runInChild([&] {
        test::limitFileSize(1024, false);
        UserDefault* ud = UserDefault::getInstance();
        ud->getIntegerForKey("a");  // the legacy file, written again without a, is too large
        ud->setStringForKey("name", big);
        ud->flush();  // and so is the store
        std::string text = test::readFile(store).find("name") == std::string::npos ? "kept\n" : "replaced\n";
        test::limitFileSize(SIZE_MAX, false);
        ud->flush();
        for (const std::string& line : g_log) text += line;
        return test::writeFile(report, text) ? 0 : 1;
    });
    ASSERT_EQ(test::exitCodeOf(status), 0) << status;
    const std::string reason = std::strerror(EFBIG);
    const std::string text = test::readFile(report);
    EXPECT_EQ(text.rfind("kept\n", 0), 0u) << text;
    EXPECT_NE(text.find("UserDefault: cannot write '" + legacyPath() + "': " + reason + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("UserDefault: cannot write '" + store + "': " + reason + "\n"), std::string::npos) << text;
    EXPECT_EQ(test::readFile(legacyPath()), legacyBefore);
    UserDefaultStore after(store);
    EXPECT_EQ(after.get("score")->toInt(), 1);
    EXPECT_EQ(after.get("a")->toInt(), 5);
    EXPECT_EQ(after.get("name")->toString(), big);
}

TEST(UserDefaultStoreTest, TruncatedOrBadLinesAreCorrupt) {
    const std::string cases[] = {
        "stage-user-defaults 1\ni\tkey",           // no value column
        "stage-user-defaults 1\nx\tkey\t1\n",      // unknown kind
        "stage-user-defaults 1\ni\tkey\t1z\n",     // not a number
        "stage-user-defaults 1\ns\tkey\tbad\\q\n", // unknown escape
        "stage-user-defaults 2\n",                 // unknown version
        // No int: the store writes whole numbers of the int range only.
        "stage-user-defaults 1\ni\tkey\t1e300\n",
        "stage-user-defaults 1\ni\tkey\t-2147483649\n",
        "stage-user-defaults 1\ni\tkey\tnan\n",
        "stage-user-defaults 1\ni\tkey\t1.5\n",
        std::string("stage-user-defaults 1\ni\tkey\t1") + '\0' + "junk\n",  // a zero byte ends no number
    };
    for (const std::string& bytes : cases) {
        test::TempDir dir;
        ASSERT_TRUE(test::writeFile(dir.file("s"), bytes));
        UserDefaultStore store(dir.file("s"));
        EXPECT_FALSE(store.get("key").has_value()) << bytes;
        EXPECT_EQ(test::readFile(dir.file("s.corrupt")), bytes);
    }
}

// The files of a folder but the store itself and its lock file, which stays.
std::vector<std::string> filesBeside(const test::TempDir& dir, const std::string& store) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = item.path().filename().string();
        if (name != store && name != store + ".lock") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UserDefaultStoreTest, EachDamagedStartKeepsItsOwnCopy) {
    for (const std::string first : {"stage-user-defaults 1\ni\ta\t1\ni\tb", "garbage"}) {
        SCOPED_TRACE(first);
        test::TempDir dir;
        const std::string second = first + "2";
        ASSERT_TRUE(test::writeFile(dir.file("s"), first));
        { UserDefaultStore store(dir.file("s")); }
        ASSERT_TRUE(test::writeFile(dir.file("s"), second));
        { UserDefaultStore store(dir.file("s")); }
        EXPECT_EQ(filesBeside(dir, "s"), (std::vector<std::string>{"s.corrupt", "s.corrupt.1"}));
        EXPECT_EQ(test::readFile(dir.file("s.corrupt")), first);
        EXPECT_EQ(test::readFile(dir.file("s.corrupt.1")), second);
    }
}

// A store that cannot be read to its end is set aside whole, never as a copy of the
// bytes read (the original then removed, the rest of it was lost). One that cannot be
// set aside (a folder in its place) is left as it is, and no start copies it.
TEST(UserDefaultStoreTest, AStoreThatCannotBeReadIsNeverReplacedByWhatWasRead) {
    test::TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("s")));
    ASSERT_TRUE(test::writeFile(dir.file("s/inside"), "kept"));
    setLogForwarder(captureLog);
    for (int start = 0; start < 2; ++start) {
        g_log.clear();
        UserDefaultStore store(dir.file("s"));
        EXPECT_FALSE(store.get("inside").has_value());
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], "UserDefault: '" + dir.file("s") + "' is corrupt and cannot be set aside; starting empty\n");
    }
    setLogForwarder(nullptr);
    EXPECT_EQ(filesBeside(dir, "s"), std::vector<std::string>());
    EXPECT_EQ(test::readFile(dir.file("s/inside")), "kept");
}

struct RepairCrash {};
const char* g_crashAt = nullptr;
void crashAtStep(const char* step) {
    if (g_crashAt && std::string(step) == g_crashAt) throw RepairCrash{};
}

// A crash between any two steps of mending a store: the next start loses nothing that
// read, and every copy set aside is the damaged original.
TEST(UserDefaultStoreTest, ACrashWhileMendingLosesNothing) {
    const struct {
        const char* bytes;
        const char* step;
        bool keeps;  // the value of "a"
    } cases[] = {
        {"stage-user-defaults 1\ni\ta\t1\ni\tb", "kept aside", true},
        {"stage-user-defaults 1\ni\ta\t1\ni\tb", "rewritten", true},
        {"garbage", "kept aside", false},
        {"garbage", "removed", false},
    };
    UserDefaultStore::setRepairStepHook(crashAtStep);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes) + " / " + c.step);
        test::TempDir dir;
        ASSERT_TRUE(test::writeFile(dir.file("s"), c.bytes));
        g_crashAt = c.step;
        EXPECT_THROW(UserDefaultStore store(dir.file("s")), RepairCrash);
        g_crashAt = nullptr;
        UserDefaultStore store(dir.file("s"));
        EXPECT_EQ(store.get("a").has_value(), c.keeps);
        const std::vector<std::string> aside = filesBeside(dir, "s");
        ASSERT_FALSE(aside.empty());
        for (const std::string& name : aside) EXPECT_EQ(test::readFile(dir.file(name)), c.bytes) << name;
    }
    UserDefaultStore::setRepairStepHook(nullptr);
}

// A second instance mending the same store while the first is between its steps.
const char* g_secondPath = nullptr;
void secondInstanceAtStep(const char* step) {
    if (!g_secondPath || std::string(step) != "kept aside") return;
    const char* path = g_secondPath;
    g_secondPath = nullptr;
    UserDefaultStore second(path);
    EXPECT_EQ(second.get("a")->toInt(), 1);
}

TEST(UserDefaultStoreTest, TwoInstancesMendingOneStoreKeepBothCopies) {
    test::TempDir dir;
    const std::string bytes = "stage-user-defaults 1\ni\ta\t1\ni\tb";
    ASSERT_TRUE(test::writeFile(dir.file("s"), bytes));
    const std::string path = dir.file("s");
    g_secondPath = path.c_str();
    UserDefaultStore::setRepairStepHook(secondInstanceAtStep);
    {
        UserDefaultStore first(path);
        EXPECT_EQ(first.get("a")->toInt(), 1);
    }
    UserDefaultStore::setRepairStepHook(nullptr);
    EXPECT_EQ(g_secondPath, nullptr);
    EXPECT_EQ(filesBeside(dir, "s"), (std::vector<std::string>{"s.corrupt", "s.corrupt.1"}));
    for (const char* name : {"s.corrupt", "s.corrupt.1"}) EXPECT_EQ(test::readFile(dir.file(name)), bytes);
    EXPECT_EQ(test::readFile(path), "stage-user-defaults 1\ni\ta\t1\n");
}

// ---- killed saves and a second instance, in child processes ----

// Counts the steps of the writes and of mending a damaged store, and kills the process at
// step g_killAtStep (from 1; 0 never).
int g_killAtStep = 0;
int g_stepsTaken = 0;
void countStep(const char*) {
    if (++g_stepsTaken == g_killAtStep) ::raise(SIGKILL);
}

// A temporary file's name: the store's name (or that of the copy set aside), ".partial-"
// and six letters or digits.
bool isTemporaryName(const std::string& name, const std::string& store) {
    for (const std::string& base : {store + ".partial-", store + ".corrupt.partial-"}) {
        if (name.size() != base.size() + 6 || name.compare(0, base.size(), base) != 0) continue;
        if (std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; })) return true;
    }
    return false;
}

std::vector<std::string> temporaryFiles(const test::TempDir& dir, const std::string& store) {
    std::vector<std::string> names = filesBeside(dir, store);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return !isTemporaryName(name, store); }),
                names.end());
    return names;
}

// In a child: opens the store at path, sets its values and saves, killed at step `killAt`
// or, with 0, by the file-size limit halfway through the largest write. Its wait status.
int killedSave(const std::string& path, int killAt, size_t limit, const std::string& big) {
    return test::runInChild([&] {
        g_stepsTaken = 0;
        g_killAtStep = killAt;
        setAtomicWriteStepHook(countStep);
        UserDefaultStore::setRepairStepHook(countStep);
        if (killAt == 0) test::limitFileSize(limit, true);
        UserDefaultStore store(path);
        store.set("a", UserDefaultStore::Entry::fromInt(2));
        store.set("big", UserDefaultStore::Entry::fromString(big));
        return store.synchronize() ? 0 : 1;
    });
}

// A save killed between any two of its steps or in the middle of its write: the next start
// reads the old values or the new ones, whole, and removes what the save left behind.
TEST(UserDefaultStoreTest, ASaveKilledAtAnyStepLeavesNothingBehindTheNextStart) {
    const std::string big(64 * 1024, 'v');
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        test::TempDir dir;
        const std::string path = dir.file("s");
        {
            UserDefaultStore store(path);
            store.set("a", UserDefaultStore::Entry::fromInt(1));
            ASSERT_TRUE(store.synchronize());
        }
        const int status = killedSave(path, killAt, big.size() / 2, big);
        if (test::exitCodeOf(status) == 0) {
            EXPECT_GT(killAt, 1);  // every step was taken
            break;
        }
        ASSERT_EQ(test::signalOf(status), killAt == 0 ? SIGXFSZ : SIGKILL) << status;
        UserDefaultStore next(path);
        const bool saved = next.get("big").has_value();
        EXPECT_EQ(next.get("a")->toInt(), saved ? 2 : 1);
        if (saved) EXPECT_EQ(next.get("big")->toString(), big);
        EXPECT_EQ(filesBeside(dir, "s"), std::vector<std::string>());
        ASSERT_LT(killAt, 20) << "the save never ended";
    }
}

// The same for a start that mends a damaged store: the next start leaves the store mended,
// every copy set aside whole, and no temporary file.
TEST(UserDefaultStoreTest, AStartKilledWhileMendingLeavesNothingBehindTheNextStart) {
    const std::string damaged = "stage-user-defaults 1\ni\ta\t1\ns\tpad\t" + std::string(64 * 1024, 'p') + "\ni\tb";
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        test::TempDir dir;
        const std::string path = dir.file("s");
        ASSERT_TRUE(test::writeFile(path, damaged));
        const int status = test::runInChild([&] {
            g_stepsTaken = 0;
            g_killAtStep = killAt;
            setAtomicWriteStepHook(countStep);
            UserDefaultStore::setRepairStepHook(countStep);
            if (killAt == 0) test::limitFileSize(damaged.size() / 2, true);
            UserDefaultStore store(path);
            return 0;
        });
        if (test::exitCodeOf(status) == 0) {
            EXPECT_GT(killAt, 1);
            break;
        }
        ASSERT_EQ(test::signalOf(status), killAt == 0 ? SIGXFSZ : SIGKILL) << status;
        {
            UserDefaultStore next(path);
            EXPECT_EQ(next.get("a")->toInt(), 1);
            EXPECT_FALSE(next.get("b").has_value());
        }
        EXPECT_EQ(temporaryFiles(dir, "s"), std::vector<std::string>());
        const std::vector<std::string> copies = filesBeside(dir, "s");
        EXPECT_FALSE(copies.empty());
        for (const std::string& name : copies) EXPECT_TRUE(test::readFile(dir.file(name)) == damaged) << name;
        ASSERT_LT(killAt, 30) << "the start never ended";
    }
}

// Waits for one byte from fd, a minute or more at most; false when none came.
bool awaitByte(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte;
    return ::poll(&ready, 1, test::kPatienceMs) == 1 && ::read(fd, &byte, 1) == 1;
}

// The child that holds its save at its first written file: it says so on g_heldFd and goes
// on when a byte comes on g_goOnFd.
int g_heldFd = -1, g_goOnFd = -1;
void holdWhenWritten(const char* step) {
    if (std::strcmp(step, "written") != 0 || g_heldFd < 0) return;
    const char byte = 'w';
    if (::write(g_heldFd, &byte, 1) != 1 || !awaitByte(g_goOnFd)) ::_exit(3);
    g_heldFd = -1;
}

// A second instance of the game on the same folder starts and saves while the first is in
// the middle of writing, beside the temporary file that a third, killed meanwhile, left:
// the first one's save goes through, and the stray goes as soon as no save is under way.
TEST(UserDefaultStoreTest, ASecondInstanceNeverRemovesASaveUnderWay) {
    const std::string big(64 * 1024, 'v');
    test::TempDir dir;
    const std::string path = dir.file("s");
    {
        UserDefaultStore store(path);
        store.set("a", UserDefaultStore::Entry::fromInt(1));
        ASSERT_TRUE(store.synchronize());
    }
    int held[2], goOn[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::close(held[0]);
        ::close(goOn[1]);
        g_heldFd = held[1];
        g_goOnFd = goOn[0];
        setAtomicWriteStepHook(holdWhenWritten);
        UserDefaultStore store(path);
        store.set("a", UserDefaultStore::Entry::fromInt(2));
        store.set("big", UserDefaultStore::Entry::fromString(big));
        ::_exit(store.synchronize() ? 0 : 1);
    }
    ::close(held[1]);
    ::close(goOn[0]);
    const bool firstHeld = awaitByte(held[0]);
    if (firstHeld) {
        EXPECT_EQ(test::signalOf(killedSave(path, 2, 0, big)), SIGKILL);  // killed once written
        const std::vector<std::string> temporaries = temporaryFiles(dir, "s");
        EXPECT_EQ(temporaries.size(), 2u);
        UserDefaultStore second(path);
        EXPECT_EQ(second.get("a")->toInt(), 1);
        second.set("b", UserDefaultStore::Entry::fromInt(3));
        EXPECT_TRUE(second.synchronize());
        EXPECT_EQ(temporaryFiles(dir, "s"), temporaries) << "the first instance's save is under way";
    }
    const char byte = 'g';
    EXPECT_EQ(::write(goOn[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ::close(held[0]);
    ::close(goOn[1]);
    ASSERT_TRUE(firstHeld);
    EXPECT_EQ(test::exitCodeOf(status), 0) << "the first instance's save failed";
    UserDefaultStore next(path);
    EXPECT_EQ(next.get("a")->toInt(), 2);
    EXPECT_EQ(next.get("big")->toString(), big);
    EXPECT_EQ(filesBeside(dir, "s"), std::vector<std::string>());
}


// Beside the store, a file named as earlier versions named the store's temporary files (the
// store's name, a dot and six letters or digits) may be anybody's: the player's copy of the
// store, a game's own file. Of those only a save cut short goes; a temporary file named as
// the store names them now goes whatever it holds. At a start and at a save alike.
TEST(UserDefaultStoreTest, OnlyTheStoresOwnStrayTemporaryFilesGo) {
    const std::string whole = "stage-user-defaults 1\ni\ta\t1\n";
    const std::string cut = "stage-user-defaults 1\ni\ta\t1\ns\tbig\tvvvv";
    const struct {
        const char* name;
        std::string bytes;
        bool stays;
    } cases[] = {
        {"s.backup", "my own notes\n", true},
        {"s.v2save", whole, true},  // a copy of the store
        {"s.emptyx", "", true},
        {"s.header", "stage-user-defaults 1\n", true},
        {"s.h4lf00", "stage-user-def", true},
        {"s.NOTES1", "stage-user-defaults 10\ncut", true},
        {"s.corrupt.mine01", "garbage", true},
        {"s.Zq7x0A", cut, false},
        {"s.corrupt.Ab12Cd", cut, false},
        {"s.partial-Xy12ab", cut, false},
        {"s.partial-Xy12ac", "", false},
        {"s.partial-Xy12ad", whole, false},
        {"s.corrupt.partial-Pq34rs", "garbage", false},
    };
    test::TempDir dir;
    const std::string path = dir.file("s");
    ASSERT_TRUE(test::writeFile(path, whole));
    ASSERT_EQ(::mkfifo(dir.file("s.fifo00").c_str(), 0600), 0);  // never opened, never removed
    const auto lay = [&] {
        for (const auto& c : cases) ASSERT_TRUE(test::writeFile(dir.file(c.name), c.bytes)) << c.name;
    };
    const auto check = [&](const char* when) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(when) + ": " + c.name);
            EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), c.stays);
            if (c.stays) EXPECT_EQ(test::readFile(dir.file(c.name)), c.bytes);
        }
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("s.fifo00"))) << when;
    };
    setLogForwarder(captureLog);
    g_log.clear();
    lay();
    UserDefaultStore store(path);
    check("start");
    EXPECT_EQ(store.get("a")->toInt(), 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"UserDefault: removed 6 temporary files that a cut-short save left beside '" +
                                              path + "'\n"});
    lay();
    store.set("a", UserDefaultStore::Entry::fromInt(2));
    EXPECT_TRUE(store.synchronize());
    check("save");
    setLogForwarder(nullptr);
    EXPECT_EQ(test::readFile(path), "stage-user-defaults 1\ni\ta\t2\n");
}

// A socket made at `name` in `folder` (a socket's path is short: it is bound from inside).
bool makeSocket(const std::string& folder, const char* name) {
    const int was = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
    const bool made = was >= 0 && fd >= 0 && ::chdir(folder.c_str()) == 0 &&
                      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (was >= 0 && ::fchdir(was) != 0) ADD_FAILURE() << "cannot go back to the working folder";
    if (was >= 0) ::close(was);
    if (fd >= 0) ::close(fd);
    return made;
}

// A link, a folder, a FIFO or a socket in the lock file's place locks nothing, and without
// the lock no stray temporary file ever goes: a link (never followed), an empty folder, a
// FIFO (never waited on) or a socket there gives way to a lock file. A folder holding files
// stays as it is, and the log says why. The save completes either way.
TEST(UserDefaultStoreTest, WhatLocksNothingInTheLockFilesPlaceGivesWayOrIsLogged) {
    enum class Place { LinkToAFile, LinkToAFolder, LinkToNothing, LinkToItself, EmptyFolder, FolderWithFiles, Fifo, Socket };
    const struct {
        Place place;
        const char* logged;  // after the lock file's path
    } cases[] = {
        {Place::LinkToAFile, "UserDefault: replaced the link at '%' with a lock file\n"},
        {Place::LinkToAFolder, "UserDefault: replaced the link at '%' with a lock file\n"},
        {Place::LinkToNothing, "UserDefault: replaced the link at '%' with a lock file\n"},
        {Place::LinkToItself, "UserDefault: replaced the link at '%' with a lock file\n"},
        {Place::EmptyFolder, "UserDefault: replaced the empty folder at '%' with a lock file\n"},
        {Place::FolderWithFiles, "UserDefault: cannot open the lock file '%': Is a directory; stray temporary files stay\n"},
        {Place::Fifo, "UserDefault: replaced the FIFO at '%' with a lock file\n"},
        {Place::Socket, "UserDefault: replaced the socket at '%' with a lock file\n"},
    };
    const std::string cut = "stage-user-defaults 1\ni\ta\t1\ns\tbig\tvvvv";
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.place));
        test::TempDir dir;
        const std::string path = dir.file("s"), lock = dir.file("s.lock");
        ASSERT_TRUE(test::writeFile(dir.file("target"), "the player's"));
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder")));
        ASSERT_TRUE(test::writeFile(dir.file("folder/inside"), "the player's too"));
        switch (c.place) {
        case Place::LinkToAFile: std::filesystem::create_symlink("target", lock); break;
        case Place::LinkToAFolder: std::filesystem::create_symlink("folder", lock); break;
        case Place::LinkToNothing: std::filesystem::create_symlink("missing", lock); break;
        case Place::LinkToItself: std::filesystem::create_symlink("s.lock", lock); break;
        case Place::EmptyFolder: std::filesystem::create_directory(lock); break;
        case Place::FolderWithFiles:
            std::filesystem::create_directory(lock);
            ASSERT_TRUE(test::writeFile(lock + "/mine", "kept"));
            break;
        case Place::Fifo: ASSERT_EQ(0, ::mkfifo(lock.c_str(), 0600)); break;
        case Place::Socket: ASSERT_TRUE(makeSocket(dir.path(), "s.lock")); break;
        }
        ASSERT_TRUE(test::writeFile(dir.file("s.Zq7x0A"), cut));
        const bool replaced = c.place != Place::FolderWithFiles;
        std::string logged = c.logged;
        logged.replace(logged.find('%'), 1, lock);
        setLogForwarder(captureLog);
        g_log.clear();
        {
            UserDefaultStore store(path);
            store.set("a", UserDefaultStore::Entry::fromInt(1));
            EXPECT_TRUE(store.synchronize());
        }
        setLogForwarder(nullptr);
        EXPECT_EQ(g_log.empty() ? "" : g_log[0], logged);
        EXPECT_EQ(std::filesystem::exists(dir.file("s.Zq7x0A")), !replaced);
        const auto status = std::filesystem::symlink_status(lock);
        EXPECT_EQ(status.type(), replaced ? std::filesystem::file_type::regular : std::filesystem::file_type::directory);
        EXPECT_EQ(test::readFile(dir.file("target")), "the player's");
        EXPECT_EQ(test::readFile(dir.file("folder/inside")), "the player's too");
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
        if (!replaced) EXPECT_EQ(test::readFile(lock + "/mine"), "kept");
        EXPECT_EQ(UserDefaultStore(path).get("a")->toInt(), 1);
    }
}

}  // namespace
}  // namespace stage
