// The saved accounts, the logout flag and the avatar path across restarts, with the
// digests kept out of the preferences and in the private credential file.
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "ScratchPreferences.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace stage::account {
namespace {

// At file scope because the forwarder is a plain function with no context argument to carry a
// vector.
std::vector<std::string> g_savedAccountsLog;
// Copies the text, so the caller's buffer need not outlive the call.
void captureSavedAccountsLog(const char* line) { g_savedAccountsLog.emplace_back(line); }

// Two different values, one for each account in a list. The tests look for them literally in
// files, preferences and log lines, so they must not occur there for another reason.
const std::string kDigestA = "E10ADC3949BA59ABBE56E057F20F883E";
const std::string kDigestB = "25D55AD283AA400AF464C76D713C07AD";

// Gives each test its own writable folder and captures the log while the test runs. The scratch
// member is built before SetUp and destroyed after TearDown, so the singletons are dropped while
// no test body uses them.
class SavedAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_savedAccountsLog.clear();
        setLogForwarder(captureSavedAccountsLog);
    }
    void TearDown() override { setLogForwarder(nullptr); }
    // A new process over the same folder.
    static SaveData* restart() {
        // The files stay on disk, so the next instances have to load what was really written.
        // Pointers to the old SaveData must not be used after this; callers take the returned one.
        SaveData::destroyInstance();
        UserDefault::destroyInstance();
        return SaveData::shareInstance();
    }
    // Every file under the writable folder, with its bytes.
    void forEachWritableFile(const std::function<void(const std::string&, const std::string&)>& visit) {
        // An explicit stack of folders still to be read, which reaches nested folders without
        // recursion. The order of visits is not defined.
        std::vector<std::string> folders{writable.path()};
        while (!folders.empty()) {
            const std::string folder = folders.back();
            folders.pop_back();
            DIR* dir = ::opendir(folder.c_str());
            // A folder that cannot be opened is passed over silently, so a caller that depends on
            // a file being seen has to count its visits.
            if (!dir) continue;
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                // Following these two would read the same folder again without end or climb out of
                // the writable folder.
                if (name == "." || name == "..") continue;
                const std::string path = folder + "/" + name;
                struct stat st;
                // An entry whose stat fails is not taken for a folder; it goes on to the visitor
                // like a file.
                if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    folders.push_back(path);
                    continue;
                }
                visit(path, stage::test::readFile(path));
            }
            ::closedir(dir);
        }
    }
    test::ScratchPreferences writable;
};

TEST_F(SavedAccountsTest, FirstRunWritesTheFourKeysOnce) {
    SaveData* data = SaveData::shareInstance();
    // The raw values are stored text, as JSON: a list reads as brackets, a flag as a word, and a
    // string keeps its quotes.
    EXPECT_EQ("true", data->rawPreference("updatedata_1.0.0"));
    EXPECT_EQ("[]", data->rawPreference("userarray"));
    EXPECT_EQ("false", data->rawPreference("userislogout"));
    EXPECT_EQ("\"\"", data->rawPreference("userimgpath"));
    EXPECT_EQ(std::optional<std::string>(""), data->getUserImgPath());

    // Both values differ from the first-run ones, so a second run of the defaults after the
    // restart would show.
    data->setIsLogout(true);
    data->setUserImgPath("https://img.example/a.jpg");
    data = restart();  // the flag is set: nothing is reset
    EXPECT_TRUE(data->getIsLogout());
    EXPECT_EQ(std::optional<std::string>("https://img.example/a.jpg"), data->getUserImgPath());
}

TEST_F(SavedAccountsTest, KeysNeverWrittenReadAsAbsent) {
    // A store that has the first-run flag but none of the other keys.
    UserDefault::getInstance()->setBoolForKey("updatedata_1.0.0", true);
    // Created after the flag has been stored, so its first-run step finds the flag and writes
    // nothing. Taking the instance earlier would have written all four keys.
    SaveData* data = SaveData::shareInstance();
    EXPECT_FALSE(data->getUserImgPath().has_value());
    // The raw read tells an absent key from one stored empty, while the typed getters for the flag
    // and the list fall back to false and an empty list.
    EXPECT_FALSE(data->rawPreference("userimgpath").has_value());
    EXPECT_FALSE(data->getIsLogout());
    EXPECT_TRUE(data->getUserArray().empty());
}

TEST_F(SavedAccountsTest, ListSurvivesRestartWithDigestsOnlyInTheCredentialFile) {
    SaveData* data = SaveData::shareInstance();
    // Types, names and digests differ between the two, and the second has no name, so swapped
    // entries or mixed-up digests would be noticed.
    ASSERT_TRUE(data->setUserArray({UserInfo::createInstance(2, "13800000000", "玩家一", kDigestA),
                                    UserInfo::createInstance(1, "YJ12345678", std::nullopt, kDigestB)}));
    data = restart();
    auto list = data->getUserArray();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(2, list[0]->mType());
    EXPECT_EQ("13800000000", list[0]->mAcc());
    EXPECT_EQ("玩家一", list[0]->mName());
    EXPECT_EQ(kDigestA, list[0]->mPwd());
    EXPECT_EQ("YJ12345678", list[1]->mAcc());
    EXPECT_EQ("", list[1]->mName());
    EXPECT_EQ(kDigestB, list[1]->mPwd());

    // Owner-only rights on the file and on its folder.
    EXPECT_EQ(0600u, stage::test::modeOf(data->credentialsPath()));
    // Cuts the path at its last slash, leaving the folder that holds the credential file.
    const std::string keyring = data->credentialsPath().substr(0, data->credentialsPath().rfind('/'));
    EXPECT_EQ(0700u, stage::test::modeOf(keyring));
    // The visitor returns early for files without a digest, so its path check would also pass if
    // no file held one. The count of exactly 1 rules that out.
    int filesWithDigest = 0;
    forEachWritableFile([&](const std::string& path, const std::string& bytes) {
        if (bytes.find(kDigestA) == std::string::npos && bytes.find(kDigestB) == std::string::npos) return;
        ++filesWithDigest;
        EXPECT_EQ(data->credentialsPath(), path);
    });
    EXPECT_EQ(1, filesWithDigest);
    EXPECT_EQ(std::string::npos, data->rawPreference("userarray")->find(kDigestA));
}

TEST_F(SavedAccountsTest, ArchivedDigestReadsAndMovesOutAtTheNextWrite) {
    SaveData* data = SaveData::shareInstance();
    // Stores a list with the digest inline under yjpwd. The raw setter is used because
    // setUserArray would move the digest out at once.
    ASSERT_TRUE(data->setRawPreference(
        "userarray", R"([{"yjtype":2,"yjacc":"13900000000","yjname":"n","yjpwd":")" + kDigestA + "\"}]"));
    auto list = data->getUserArray();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(kDigestA, list[0]->mPwd());
    // Reading takes the digest from the list itself and moves nothing, so the credential file has
    // no entry yet.
    EXPECT_FALSE(data->credential("13900000000").has_value());

    // Writing the same list back does the move: the digest goes under its account in the
    // credential file and yjpwd leaves the JSON. After the restart below, the credential file is
    // the one place left to read it from.
    ASSERT_TRUE(data->setUserArray(list));
    EXPECT_EQ(kDigestA, data->credential("13900000000"));
    EXPECT_EQ(std::string::npos, data->rawPreference("userarray")->find("yjpwd"));
    EXPECT_EQ(kDigestA, restart()->getUserArray().at(0)->mPwd());
}

TEST_F(SavedAccountsTest, DroppedAccountsLoseTheirDigestAndTheHeadWinsADuplicate) {
    SaveData* data = SaveData::shareInstance();
    ASSERT_TRUE(data->setUserArray({UserInfo::createInstance(1, "YJ00000001", "a", kDigestA),
                                    UserInfo::createInstance(1, "YJ00000002", "b", kDigestB)}));
    // The first account is left out and the second appears twice with different digests.
    // Credentials are kept by account name, so there is room for one digest per account.
    ASSERT_TRUE(data->setUserArray({UserInfo::createInstance(1, "YJ00000002", "new", kDigestA),
                                    UserInfo::createInstance(1, "YJ00000002", "old", kDigestB)}));
    EXPECT_FALSE(data->credential("YJ00000001").has_value());
    EXPECT_EQ(kDigestA, data->credential("YJ00000002"));
    auto list = data->getUserArray();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("new", list[0]->mName());
    // Both entries stay in the list, but the second was given kDigestB and reads back kDigestA:
    // the two share the head entry's credential.
    EXPECT_EQ(kDigestA, list[1]->mPwd());
}

TEST_F(SavedAccountsTest, CorruptPreferencesAndCredentialsReadAsThePartSays) {
    SaveData* data = SaveData::shareInstance();
    struct Case {
        const char* stored;
        std::vector<std::string> accounts;
    };
    const std::vector<Case> cases = {
        {"{", {}},
        {"\"text\"", {}},
        {"{\"yjacc\":\"x\"}", {}},
        {"7", {}},
        {"[1, null, \"x\", {\"yjname\":\"no acc\"}, {\"yjacc\":5}, {\"yjacc\":\"ok\"}]", {"ok"}},
        {"[{\"yjtype\":\"2\",\"yjacc\":\"t\",\"yjname\":[1]}]", {"t"}},
    };
    // The first four values are broken JSON or not an array and give an empty list. In the mixed
    // array only the element with a string yjacc survives; the number, the null, the bare string,
    // the object without yjacc and the one with a numeric yjacc are dropped. In the last case
    // yjtype and yjname have odd types, yet the entry stays because its yjacc is a string.
    for (const Case& c : cases) {
        ASSERT_TRUE(data->setRawPreference("userarray", c.stored)) << c.stored;
        std::vector<std::string> accounts;
        for (const auto& info : data->getUserArray()) accounts.push_back(info->mAcc());
        EXPECT_EQ(c.accounts, accounts) << c.stored;
    }
    // A foreign or broken credential file: digests read "", and the next write mends it.
    ASSERT_TRUE(data->setUserArray({UserInfo::createInstance(1, "ok", "", kDigestA)}));
    // Overwritten while the SaveData instance lives on, with no restart, so the read that follows
    // has to go to the file and not to a remembered copy.
    ASSERT_TRUE(stage::test::writeFile(data->credentialsPath(), "\x01garbage{"));
    auto list = data->getUserArray();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("", list[0]->mPwd());
    // A digest other than the one stored before the damage, so finding it afterwards proves that
    // the new write took effect.
    list[0]->setMPwd(kDigestB);
    ASSERT_TRUE(data->setUserArray(list));
    EXPECT_EQ(kDigestB, data->credential("ok"));
    // Covers the log of the whole test, including anything written while the damaged values were
    // being parsed.
    for (const std::string& line : g_savedAccountsLog) {
        EXPECT_EQ(std::string::npos, line.find(kDigestA)) << line;
        EXPECT_EQ(std::string::npos, line.find(kDigestB)) << line;
    }
}

TEST(SessionRecordTest, StartsEmptyAndResets) {
    SaveLoginInfo* info = SaveLoginInfo::shareInstance();
    // The record is one instance for the whole process and may still hold what an earlier test
    // stored.
    info->reset();
    EXPECT_FALSE(info->mIsLogined());
    EXPECT_EQ("", info->mUid());
    EXPECT_EQ("", info->appKey());
    EXPECT_EQ(0, info->orientation());
    EXPECT_FALSE(info->mUserImgUrl().has_value());
    // A string, an optional and a flag are set, so the second reset is seen to clear each of these
    // kinds.
    info->setMUid("42");
    info->setMUserImgUrl(std::string("https://x/y.jpg"));
    info->setDebugMode(true);
    info->reset();
    EXPECT_EQ("", info->mUid());
    EXPECT_FALSE(info->mUserImgUrl().has_value());
    EXPECT_FALSE(info->debugMode());
    EXPECT_STREQ("kVADedAdedivuzLoadPhotoImage", SaveLoginInfo::kLoadPhotoImageNotification);
}

// The game's switches, its configuration and the login outcome live in the session record
// that every account class reads.
TEST(SessionRecordTest, PlatformEntryStoresIntoTheSessionRecord) {
    SaveLoginInfo* info = SaveLoginInfo::shareInstance();
    VADedAdedivuz* platform = VADedAdedivuz::sharedVADedAdedivuz();
    // Also clears the session record, which the last checks of this test confirm, so old values
    // cannot satisfy the checks below.
    platform->reset();
    platform->setGameDebugMode(true);
    platform->setGameAutoRotate(true);
    platform->setGameSC("c7");
    EXPECT_TRUE(info->debugMode());
    EXPECT_TRUE(info->autoRotate());
    EXPECT_EQ("c7", info->sc());
    YJInitConfigure config;
    config.setAppId("1001");
    config.setAppKey("Key9");
    config.setOrientation(4);
    // The configuration's id, key and orientation are read back from the record, not from the
    // platform object.
    platform->initPlatform(config);
    EXPECT_EQ("1001", info->appId());
    EXPECT_EQ("Key9", info->appKey());
    EXPECT_EQ(4, info->orientation());
    info->setMIsLogined(true);
    info->setMUid("42");
    // Written to the record and read back through the platform, which shows that both work on the
    // same data.
    info->setMToken("tok");
    EXPECT_TRUE(info->mIsLogined());
    EXPECT_EQ("42", info->mUid());
    EXPECT_EQ("tok", platform->getGameToken());
    // Logging out drops the login flag but keeps the uid, which stays readable until reset().
    platform->logoutPlatform();
    EXPECT_FALSE(info->mIsLogined());
    EXPECT_EQ("42", platform->getUserUid());
    platform->setGameDebugMode(false);
    EXPECT_FALSE(platform->debugMode());
    // Clears the shared record again, so later tests in the process do not inherit the key or uid.
    platform->reset();
    EXPECT_EQ("", info->appKey());
    EXPECT_EQ("", info->mUid());
}

}  // namespace
}  // namespace stage::account
