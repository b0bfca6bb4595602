#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/UserDefaultStore.h"
#include "support/FileMode.h"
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

TEST(UserDefaultStoreTest, TruncatedOrBadLinesAreCorrupt) {
    const char* cases[] = {
        "stage-user-defaults 1\ni\tkey",           // no value column
        "stage-user-defaults 1\nx\tkey\t1\n",      // unknown kind
        "stage-user-defaults 1\ni\tkey\t1z\n",     // not a number
        "stage-user-defaults 1\ns\tkey\tbad\\q\n", // unknown escape
        "stage-user-defaults 2\n",                 // unknown version
    };
    for (const char* bytes : cases) {
        test::TempDir dir;
        ASSERT_TRUE(test::writeFile(dir.file("s"), bytes));
        UserDefaultStore store(dir.file("s"));
        EXPECT_FALSE(store.get("key").has_value()) << bytes;
        EXPECT_EQ(test::readFile(dir.file("s.corrupt")), bytes);
    }
}

// The files of a folder but the store itself.
std::vector<std::string> filesBeside(const test::TempDir& dir, const std::string& store) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.path()))
        if (item.path().filename() != store) names.push_back(item.path().filename().string());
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

}  // namespace
}  // namespace stage
