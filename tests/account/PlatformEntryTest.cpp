// The platform entry: init, the login window it opens, the window table as the screens
// report back, logout, and a whole login in debug mode that leaves no secret in the log.
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/AutoLogin.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/controller/PopupFrame.h"
#include "ComPlatfrom/kit/Alert.h"
#include "ComPlatfrom/kit/Window.h"
#include "FakePassport.h"
#include "support/LogCapture.h"

#include <optional>
#include <string>

namespace stage::account::test {
namespace {

class PlatformEntryTest : public PassportScreenTest {
protected:
    PlatformEntryTest() : PassportScreenTest("quick") {}
    void SetUp() override {
        PassportScreenTest::SetUp();
        PlatformNotificationCenter::defaultCenter().addObserver(
            &initNotices, YJPlatformInitNotification, [this](const BridgeValue& info) { initNotices.push_back(info); });
        PlatformNotificationCenter::defaultCenter().addObserver(
            &logoutNotices, YJPlatformLogoutNotification,
            [this](const BridgeValue& info) { logoutNotices.push_back(info); });
    }
    void TearDown() override {
        PlatformNotificationCenter::defaultCenter().removeObserver(&initNotices);
        PlatformNotificationCenter::defaultCenter().removeObserver(&logoutNotices);
        Alert::dismissAll();
        platform()->reset();
        PassportScreenTest::TearDown();
    }
    static VADedAdedivuz* platform() { return VADedAdedivuz::sharedVADedAdedivuz(); }
    void init() {
        YJInitConfigure config;
        config.setAppId("1001");
        config.setAppKey(fakePassportKey());
        config.setOrientation(4);
        platform()->initPlatform(config);
        ASSERT_TRUE(platform()->isInitSucc());
    }
    template <class Screen>
    std::shared_ptr<Screen> mainScreen() {
        const std::shared_ptr<Window>& window = platform()->mWindow();
        return window ? std::dynamic_pointer_cast<Screen>(window->rootViewController()) : nullptr;
    }
    // Main-level windows on the screen (the login, personal centre and advertisement's).
    size_t mainWindowsShown() {
        size_t count = 0;
        for (const auto& window : WindowServer::shared().windows())
            if (window->windowLevel() == Window::kLevelNormal && window != platform()->mPopupWindow()) ++count;
        return count;
    }
    void saveAccount(const std::string& acc) {
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray({UserInfo::createInstance(1, acc, "nick", "D" + acc)}));
    }
    // A fresh install's one-tap login through the platform, up to the login notification.
    void oneTapLogin() {
        init();
        platform()->loginPlatform();
        std::shared_ptr<FirstLogin> screen = mainScreen<FirstLogin>();
        ASSERT_NE(nullptr, screen);
        screen->clickNewUserButton();
        pollUntil([]() { return !Alert::visibleAlerts().empty(); });
        ASSERT_EQ(1u, Alert::visibleAlerts().size());
        Alert::visibleAlerts()[0]->clickButton(0);
        pollUntil([this]() { return !notices.empty(); });
        ASSERT_EQ(1u, notices.size());
    }

    std::vector<BridgeValue> initNotices;
    std::vector<BridgeValue> logoutNotices;
};

// Absent fails, empty counts as present; a failed init keeps an id already stored.
TEST_F(PlatformEntryTest, InitNeedsAnIdAndAKeyPresent) {
    struct Case {
        std::optional<std::string> id, key;
        bool succeeds;
        const char* storedId;
    } cases[] = {
        {"1001", "k", true, "1001"}, {"", "", true, ""},         {"7", std::nullopt, false, "7"},
        {std::nullopt, "k", false, "7"}, {std::nullopt, std::nullopt, false, "7"},
    };
    for (const Case& c : cases) {
        YJInitConfigure config;
        config.setAppId(c.id);
        config.setAppKey(c.key);
        config.setOrientation(4);
        initNotices.clear();
        platform()->initPlatform(config);
        EXPECT_EQ(c.succeeds, platform()->isInitSucc()) << c.storedId;
        ASSERT_EQ(1u, initNotices.size());
        EXPECT_EQ(1u, initNotices[0].entries.size());
        EXPECT_EQ(c.succeeds, initNotices[0].get("result")->isTrue());
        EXPECT_EQ(c.storedId, SaveLoginInfo::shareInstance()->appId());
    }
    EXPECT_EQ(0.0, platform()->mScaleRatio().x);
    EXPECT_EQ(0.0833333358168602, platform()->mScaleRatio().y);
}

TEST_F(PlatformEntryTest, LoginBeforeInitOpensNothing) {
    platform()->setGameDebugMode(true);
    stage::test::LogCapture log;
    platform()->loginPlatform();
    MainLoop::main().advance(1);
    EXPECT_EQ(nullptr, platform()->mWindow());
    EXPECT_TRUE(notices.empty());
    EXPECT_NE(std::string::npos, stage::test::LogCapture::all().find("初始化失败，不能登录"));
}

// The logout flag sends a returning player to the first login screen.
TEST_F(PlatformEntryTest, LoginOpensTheScreenTheSavedStateAsks) {
    init();
    platform()->loginPlatform();
    EXPECT_NE(nullptr, mainScreen<FirstLogin>());
    saveAccount("A1");
    platform()->loginPlatform();
    EXPECT_NE(nullptr, mainScreen<AutoLogin>());
    EXPECT_EQ(1u, mainWindowsShown());  // the second opening replaced the first window
    SaveData::shareInstance()->setIsLogout(true);
    platform()->loginPlatform();
    EXPECT_NE(nullptr, mainScreen<FirstLogin>());
    EXPECT_EQ(1u, mainWindowsShown());
    EXPECT_TRUE(platform()->mWindow()->isKeyWindow());
    EXPECT_EQ(Window::kLevelNormal, platform()->mWindow()->windowLevel());
    EXPECT_EQ(Rect(0, 0, 667, 375), platform()->mWindow()->frame());
}

// One tap on a fresh install: the game hears exactly the four keys, the login window goes
// 0.3 s later and the banner and the icon come up.
TEST_F(PlatformEntryTest, OneTapLoginEndsWithBannerAndIcon) {
    ASSERT_NO_FATAL_FAILURE(oneTapLogin());
    const BridgeValue& info = notices[0];
    EXPECT_EQ(4u, info.entries.size());
    EXPECT_TRUE(info.get("result")->isTrue());
    EXPECT_TRUE(info.get("isLogin")->isTrue());
    EXPECT_EQ("9", info.textOf("uid"));
    EXPECT_EQ("t", info.textOf("token"));
    EXPECT_TRUE(platform()->getIsLogined());
    EXPECT_EQ("9", platform()->getUserUid());
    EXPECT_NE(nullptr, platform()->mWindow());
    MainLoop::main().advance(0.31);
    EXPECT_EQ(nullptr, platform()->mWindow());
    ASSERT_NE(nullptr, platform()->mPopupWindow());
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<PopupFrame>(platform()->mPopupWindow()->rootViewController()));
    EXPECT_FALSE(platform()->mPopupWindow()->isUserInteractionEnabled());
    ASSERT_NE(nullptr, platform()->mFloatWindow());
    // The icon's window at the first ratio, (0, 1/12).
    EXPECT_EQ(Rect(0, (375 - 54.5) * static_cast<double>(1.0f / 12.0f), 54.5, 54.5), platform()->mFloatWindow()->frame());
    EXPECT_EQ(Window::kLevelAlert + 1, platform()->mFloatWindow()->windowLevel());
    EXPECT_TRUE(platform()->mFloatWindow()->clipsToBounds());
    // The banner closes itself at 3.6 s and tells the platform.
    MainLoop::main().advance(3.7);
    EXPECT_EQ(nullptr, platform()->mPopupWindow());
    EXPECT_NE(nullptr, platform()->mFloatWindow());
    // The card is written by a worker thread of its own: wait for it, not for a while.
    const std::string card = FirstLogin::cardPath("YJ10000001");
    pollUntil([&card]() { return !stage::test::readFile(card).empty(); });
    EXPECT_FALSE(stage::test::readFile(card).empty());
}

// Logout: posted before the fade, uid and token kept; the first login screen 0.3 s later,
// and after the next login the icon starts again at (0, 1/12).
TEST_F(PlatformEntryTest, LogoutFadesTheIconThenReopensTheFirstLogin) {
    ASSERT_NO_FATAL_FAILURE(oneTapLogin());
    MainLoop::main().advance(0.31);
    platform()->closeFloatIcon(Point(1, 0.5));
    MainLoop::main().advance(0.31);
    EXPECT_EQ(nullptr, platform()->mFloatWindow());
    EXPECT_EQ(0.5, platform()->mScaleRatio().y);
    ASSERT_NE(nullptr, platform()->mWindow());  // the personal centre's
    platform()->closePersonalCenter();
    EXPECT_EQ(nullptr, platform()->mWindow());
    std::shared_ptr<Window> icon = platform()->mFloatWindow();
    ASSERT_NE(nullptr, icon);

    platform()->logoutPlatform();
    ASSERT_EQ(1u, logoutNotices.size());
    EXPECT_EQ(1u, logoutNotices[0].entries.size());
    EXPECT_TRUE(logoutNotices[0].get("result")->isTrue());
    EXPECT_FALSE(platform()->getIsLogined());
    EXPECT_EQ("9", platform()->getUserUid());
    EXPECT_EQ("t", platform()->getGameToken());
    EXPECT_TRUE(SaveData::shareInstance()->getIsLogout());
    EXPECT_EQ(Point(0, VADedAdedivuz::initialScaleRatio().y), platform()->mScaleRatio());
    MainLoop::main().advance(0.15);
    EXPECT_EQ(icon, platform()->mFloatWindow());
    EXPECT_GT(1.0, icon->presented().alpha);
    EXPECT_EQ(nullptr, platform()->mWindow());
    MainLoop::main().advance(0.16);
    EXPECT_EQ(nullptr, platform()->mFloatWindow());
    std::shared_ptr<FirstLogin> screen = mainScreen<FirstLogin>();
    ASSERT_NE(nullptr, screen);

    // The returning player logs in with the saved temporary account.
    screen->clickOldUserButton();
    pollUntil([this]() { return notices.size() == 2; });
    ASSERT_EQ(2u, notices.size());
    MainLoop::main().advance(0.31);
    ASSERT_NE(nullptr, platform()->mFloatWindow());
    EXPECT_EQ(0.0833333358168602, platform()->mScaleRatio().y);
    EXPECT_FALSE(SaveData::shareInstance()->getIsLogout());
}

// The silent login: success opens banner and icon; a refusal tells the game and brings the
// first login screen.
TEST_F(PlatformEntryTest, AutoLoginOutcomesFollowTheTable) {
    init();
    saveAccount("A1");
    platform()->loginPlatform();
    ASSERT_NE(nullptr, mainScreen<AutoLogin>());
    pollUntil([this]() { return !notices.empty(); });
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(4u, notices[0].entries.size());
    EXPECT_EQ(nullptr, platform()->mWindow());
    EXPECT_NE(nullptr, platform()->mPopupWindow());
    EXPECT_NE(nullptr, platform()->mFloatWindow());

    platform()->reset();
    init();
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/empty/"));
    notices.clear();
    platform()->loginPlatform();
    ASSERT_NE(nullptr, mainScreen<AutoLogin>());
    pollUntil([this]() { return !notices.empty(); });
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(1u, notices[0].entries.size());
    EXPECT_FALSE(notices[0].get("result")->isTrue());
    EXPECT_FALSE(platform()->getIsLogined());
    EXPECT_NE(nullptr, mainScreen<FirstLogin>());
    EXPECT_EQ(nullptr, platform()->mFloatWindow());
    EXPECT_EQ(1u, mainWindowsShown());
}

// A logout while the advertisement is open leaves one main window; the advertisement
// fades and shrinks away in 0.3 s.
TEST_F(PlatformEntryTest, MainWindowsNeverPileUp) {
    init();
    platform()->loadAD();
    std::shared_ptr<Window> ad = platform()->mWindow();
    ASSERT_NE(nullptr, ad);
    platform()->logoutPlatform();
    MainLoop::main().advance(0.31);
    EXPECT_NE(nullptr, mainScreen<FirstLogin>());
    EXPECT_EQ(1u, mainWindowsShown());
    EXPECT_FALSE(ad->isVisible());

    platform()->loadAD();
    ad = platform()->mWindow();
    EXPECT_EQ(1u, mainWindowsShown());
    platform()->closeADView();
    MainLoop::main().advance(0.15);
    EXPECT_GT(1.0, ad->presented().alpha);
    MainLoop::main().advance(0.16);
    EXPECT_EQ(nullptr, platform()->mWindow());
    EXPECT_FALSE(ad->isVisible());
    EXPECT_EQ(0.0, ad->transform().a);
}

// A whole one-tap login and a logout in debug mode: no password, digest, key, token or
// request address reaches the log.
TEST_F(PlatformEntryTest, DebugModeLoginLogsNoSecret) {
    platform()->setGameDebugMode(true);
    stage::test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(oneTapLogin());
    MainLoop::main().advance(4);
    platform()->logoutPlatform();
    MainLoop::main().advance(0.5);
    const std::string text = stage::test::LogCapture::all();
    EXPECT_FALSE(text.empty());
    for (const std::string& secret : {std::string("pw123456"), CommonFunc::md5HexDigest("pw123456"),
                                      std::string(fakePassportKey()), std::string("Token"), std::string("http"),
                                      std::string("127.0.0.1"), std::string("sign=")})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in\n" << text;
}

}  // namespace
}  // namespace stage::account::test
