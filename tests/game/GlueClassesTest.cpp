// The native classes scripts reach through c_bridge: Utils (alerts, bundle information,
// memory, web pages), User and IAP over the plugins and the account platform,
// and Analytics.
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/Alert.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "account/FakePassport.h"
#include "classes/utils/binding/lua_bridge.h"
#include "classes/utils/src/bridge.h"
#include "linux/Analytics.h"
#include "linux/IAP.h"
#include "linux/PlatformAlerts.h"
#include "linux/User.h"
#include "linux/Utils.h"
#include "plugin/plugins/PluginUser.h"
#include "support/TempDir.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace stage::test {
namespace {

// The tests reach the native classes only through Lua, on a state opened fresh for each test. The
// platform, the main loop, the window server and the file utilities are shared objects that
// outlive a test, so both SetUp and TearDown reset them; a test must not count on what another one
// left there.
class GlueClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot(dir.path());
        FileUtilsLinux::setWritableFolder(dir.file("writable"));
        Utils::registerClass();
        User::registerClass();
        IAP::registerClass();
        Analytics::registerClass();
        // Tests read the requested addresses from openedPages() instead of having a real browser
        // started.
        Utils::setUseSystemOpener(false);
        Utils::openedPages().clear();
        PlatformAlerts::clear();
        account::SaveData::destroyInstance();
        account::MainLoop::main().reset();
        // With virtual time on, a test moves the platform's timers with advance(), such as
        // advance(0.31) below, instead of sleeping.
        account::MainLoop::main().setVirtualTime(true);
        account::WindowServer::shared().reset();
        account::Environment::shared().reset();
        account::Environment::shared().setScreenSize(account::Size(667, 375));
        std::filesystem::create_directories(dir.file("writable"));
        account::Environment::shared().setDocumentsPath(dir.file("writable"));
        FileUtils::getInstance()->addSearchPath(account::test::complatformSourceDir(), true);
        VADedAdedivuz::sharedVADedAdedivuz()->reset();
        PluginUser::resetForTests();
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_bridge(L);
        // Clears whatever luaopen_bridge left on the stack, since it is called directly here and
        // not through require.
        lua_settop(L, 0);
        // The callback stores each event as one string "class.method=result", for example
        // "User.login=login_fail", which is the form events() hands back. A failing assertion here
        // keeps the test body from running.
        ASSERT_EQ(run("events = {} c_bridge.reg_action_cb(function(c, m, r) "
                      "events[#events + 1] = c .. '.' .. m .. '=' .. r end)"),
                  "");
    }
    // The order matters: the callback is unregistered through L, so this must come before
    // lua_close, and the bridge's state pointer is cleared afterwards so that it does not keep
    // pointing at the closed state.
    void TearDown() override {
        custom_utils::unregister_action_cb(L);
        lua_close(L);
        bridge::set_action_state(nullptr);
        account::Alert::dismissAll();
        VADedAdedivuz::sharedVADedAdedivuz()->reset();
        account::WindowServer::shared().reset();
        account::MainLoop::main().reset();
        account::Environment::shared().reset();
        account::SaveData::destroyInstance();
        FileUtils::destroyInstance();
    }

    // Runs a chunk; "" when it ran, else its error.
    std::string run(const std::string& chunk) {
        if (luaL_dostring(L, chunk.c_str()) == 0) return "";
        std::string error = lua_tostring(L, -1);
        // The message was copied into a std::string first, because Lua may free its own string
        // once it is off the stack.
        lua_pop(L, 1);
        return error;
    }
    // The second result of c_bridge.call(args), which must succeed.
    std::string call(const std::string& args) {
        // The arguments are pasted in as Lua source, so string arguments carry their own quotes. A
        // first result other than nil becomes the assertion's error text; the second is stored in
        // the global "last", because run() returns only errors. When the call fails, "last" is not
        // assigned and still holds the previous call's value.
        const std::string error = run("local a, b = c_bridge.call(" + args + ") assert(a == nil, a) last = b");
        EXPECT_EQ(error, "") << args;
        lua_getglobal(L, "last");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 1);
        return text;
    }
    // The events received so far, joined with ",", then forgotten.
    std::string events() {
        // Joining and emptying happen in one chunk, so an event is returned once. With no events
        // the join gives "".
        run("joined = table.concat(events, ',') events = {}");
        lua_getglobal(L, "joined");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        // Kept because a polling condition that calls events() consumes the text it was waiting
        // for.
        if (!text.empty()) pending = text;
        return text;
    }

    TempDir dir;
    lua_State* L = nullptr;
    std::string pending;  // the last events() that read something
};

// The plugin logs in through the real platform: its first login screen's one-tap account
// against the fake passport named in Info.plist, on the kit's virtual clock.
TEST_F(GlueClassesTest, UserLoginLogoutAndToolBarSendTheirEvents) {
    // The fake passport has to be running before Info.plist is written, because its port becomes
    // part of PassportBaseURL.
    PeerProcess passport(account::test::fakePassportPath(), {"--key", account::test::fakePassportKey()});
    ASSERT_TRUE(passport.ok());
    ASSERT_TRUE(writeFile(dir.file("Info.plist"),
                          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PassportBaseURL</key><string>"
                          "http://127.0.0.1:" + std::to_string(passport.port()) + "/quick/</string></dict></plist>"));
    // Drops cached file lookups, so that an earlier search made before Info.plist existed cannot
    // hide it.
    FileUtils::getInstance()->purgeCachedEntries();
    VADedAdedivuz* platform = VADedAdedivuz::sharedVADedAdedivuz();
    EXPECT_EQ(call("'User', 'isLogined'"), "0");
    // Before a successful init a login fails and retries the init with what it kept.
    EXPECT_EQ(call("'User', 'login'"), "ok");
    EXPECT_EQ(events(), "User.login=login_fail");
    EXPECT_FALSE(platform->isInitSucc());
    // A missing key is absent, not empty: the init fails.
    EXPECT_EQ(call("'User', 'init', {appid = '1001'}"), "ok");
    // The bridge answers "ok" to this failing init as well, so isInitSucc() is what tells the
    // outcome.
    EXPECT_FALSE(platform->isInitSucc());
    EXPECT_EQ(account::SaveLoginInfo::shareInstance()->appId(), "1001");

    EXPECT_EQ(call("'User', 'init', {appid = '1001', appkey = 'Key9'}"), "ok");
    EXPECT_TRUE(platform->isInitSucc());
    EXPECT_EQ(account::SaveLoginInfo::shareInstance()->appKey(), "Key9");
    // The script passed only appid and appkey, so the values from here to channelCode are ones it
    // never supplied.
    EXPECT_EQ(account::SaveLoginInfo::shareInstance()->orientation(), 4);
    EXPECT_TRUE(platform->autoRotate());
    EXPECT_FALSE(platform->debugMode());
    EXPECT_EQ(platform->channelCode(), "");
    EXPECT_EQ(call("'User', 'init', {appid = 'other', appkey = 'other'}"), "ok");  // changes nothing
    EXPECT_EQ(account::SaveLoginInfo::shareInstance()->appId(), "1001");

    // A fresh install: the first login screen; one tap, its alert, and the login.
    EXPECT_EQ(call("'User', 'login'"), "ok");
    EXPECT_EQ(events(), "");
    auto screen = std::dynamic_pointer_cast<account::FirstLogin>(platform->mWindow()->rootViewController());
    // The cast gives null when another screen is up, so this check must come before the tap.
    ASSERT_NE(screen, nullptr);
    screen->clickNewUserButton();
    // The alert does not appear within the tap itself, so the test polls for it.
    account::test::pollUntil([]() { return !account::Alert::visibleAlerts().empty(); });
    ASSERT_EQ(account::Alert::visibleAlerts().size(), 1u);
    account::Alert::visibleAlerts()[0]->clickButton(0);
    // pending still holds "User.login=login_fail" from the first login; without this the next poll
    // would end at once on that old text.
    pending.clear();
    // events() empties the Lua table when it reads it, so the result is checked through pending,
    // which also keeps the condition true if it is evaluated again.
    account::test::pollUntil([this]() { return !events().empty() || !pending.empty(); });
    EXPECT_EQ(pending, "User.login=login_success");
    EXPECT_EQ(call("'User', 'isLogined'"), "1");
    EXPECT_EQ(call("'User', 'getUin'"), "9");
    EXPECT_EQ(call("'User', 'getToken'"), "t");
    // Moves the virtual clock on before the windows are compared, since the login window is taken
    // down on that clock.
    account::MainLoop::main().advance(0.31);
    EXPECT_EQ(platform->mWindow(), nullptr);
    EXPECT_NE(platform->mFloatWindow(), nullptr);
    // Already logged in: success at once, no new login window.
    EXPECT_EQ(call("'User', 'login'"), "ok");
    EXPECT_EQ(events(), "User.login=login_success");
    EXPECT_EQ(platform->mWindow(), nullptr);

    // One logout, one event; the first login screen comes back.
    EXPECT_EQ(call("'User', 'logout'"), "ok");
    // Comparing the whole joined text also proves there was one event: two would be separated by a
    // comma.
    EXPECT_EQ(events(), "User.logout=logout_success");
    EXPECT_EQ(call("'User', 'isLogined'"), "0");
    account::MainLoop::main().advance(0.31);
    EXPECT_NE(std::dynamic_pointer_cast<account::FirstLogin>(platform->mWindow()->rootViewController()), nullptr);

    // Each of these sends one event whose result is compared letter for letter, so the spelling is
    // part of what scripts receive.
    for (const char* method : {"showToolBar", "hideToolBar", "enterPlatform", "switchAccount"}) {
        EXPECT_EQ(call(std::string("'User', '") + method + "'"), "ok");
        EXPECT_EQ(events(), std::string("User.") + method + "=deafault");
    }
    EXPECT_EQ(call("'User', 'setDebugMode', 1"), "ok");
    EXPECT_TRUE(platform->debugMode());
    EXPECT_EQ(call("'User', 'setDebugMode', 0"), "ok");
    EXPECT_FALSE(platform->debugMode());
    EXPECT_EQ(call("'User', 'getSDKVersion'"), "0.9.0.4");
    EXPECT_EQ(call("'User', 'getPluginVersion'"), "0.0.0.2");
    EXPECT_EQ(call("'User', 'submitLoginGameRole', {role = 'r'}"), "ok");
}

// The empty event list shows that "ok" from pay means only that the call was taken; no payment
// result follows.
TEST_F(GlueClassesTest, IapPaySendsNothing) {
    EXPECT_EQ(call("'IAP', 'init', {appid = '1'}"), "ok");
    EXPECT_EQ(call("'IAP', 'pay', {price = '6'}"), "ok");
    EXPECT_EQ(events(), "");
    EXPECT_EQ(call("'IAP', 'getSDKVersion'"), "0.9.0.4");
    EXPECT_EQ(call("'IAP', 'getPluginVersion'"), "0.0.0.2");
    EXPECT_EQ(call("'IAP', 'setDebugMode', 1"), "ok");
    // IAP and User set the debug mode on the same platform object.
    EXPECT_TRUE(VADedAdedivuz::sharedVADedAdedivuz()->debugMode());
}

TEST_F(GlueClassesTest, BundleInformationComesFromInfoPlist) {
    EXPECT_EQ(call("'Utils', 'versionName'"), "");  // no Info.plist
    ASSERT_TRUE(writeFile(dir.file("Info.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                  "<key>CFBundleShortVersionString</key><string>1.2.3</string>"
                                                  "<key>ios.app.chan</key><string>desk</string>"
                                                  "</dict></plist>"));
    // versionName was already asked for while the file was absent, so the cached lookups must go
    // before the new file can be seen.
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(call("'Utils', 'versionName'"), "1.2.3");
    EXPECT_EQ(call("'Utils', 'channelName'"), "desk");
    EXPECT_EQ(call("'Utils', 'metaData', 'ios.app.chan'"), "desk");
    EXPECT_EQ(call("'Utils', 'metaData', 'absent'"), "");
    // This property list breaks off in the middle. The answer must be "", not the "1.2.3" read
    // before.
    ASSERT_TRUE(writeFile(dir.file("Info.plist"), "<plist><dict><key>x</key>"));
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_EQ(call("'Utils', 'versionName'"), "");
}

TEST_F(GlueClassesTest, MemoryWebPagesAndAlerts) {
    // Parsed as long long, so a value above INT_MAX would still be read and then caught by the
    // range check below.
    const long long memory = std::stoll(call("'Utils', 'memorySize'"));
    EXPECT_GT(memory, 0);
    EXPECT_LE(memory, INT_MAX);

    EXPECT_EQ(call("'Utils', 'openWebpage', 'https://example.org/a b'"), "ok");
    EXPECT_EQ(call("'Utils', 'openWebpage', ''"), "fail");
    // The empty address answered "fail" and was not recorded, so the list holds one page.
    ASSERT_EQ(Utils::openedPages().size(), 1u);
    EXPECT_EQ(Utils::openedPages()[0], "https://example.org/a b");

    EXPECT_EQ(call("'Utils', 'messageBox', {title = 'T', message = 'M'}"), "");
    ASSERT_EQ(PlatformAlerts::shown().size(), 1u);
    EXPECT_EQ(PlatformAlerts::shown()[0].title, "T");
    EXPECT_EQ(PlatformAlerts::shown()[0].buttons, std::vector<std::string>{"确定"});
    EXPECT_TRUE(PlatformAlerts::pressButton(0));

    // Forced update: one button, opens nothing.
    EXPECT_EQ(call("'Utils', 'updatePkg', ''"), "ok");
    EXPECT_EQ(call("'Utils', 'updatePkg'"), "ok");
    // Two alerts, not three: pressing its button removed the message box. An absent address is
    // treated like an empty one, so both calls raised an alert.
    ASSERT_EQ(PlatformAlerts::shown().size(), 2u);
    EXPECT_EQ(PlatformAlerts::shown()[0].tag, 10001);
    EXPECT_EQ(PlatformAlerts::shown()[0].message, "最新版本上线了，请更新版本后继续游戏。");
    // Both forced alerts are closed here, so that the next updatePkg alert is the only one left.
    EXPECT_TRUE(PlatformAlerts::pressButton(0));
    EXPECT_TRUE(PlatformAlerts::pressButton(0));

    // Optional update: "取消" opens nothing, "更新" opens the address once.
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("'Utils', 'updatePkg', 'https://example.org/new'"), "ok");
    EXPECT_EQ(PlatformAlerts::shown().back().tag, 10000);
    EXPECT_EQ(PlatformAlerts::shown().back().buttons, (std::vector<std::string>{"取消", "更新"}));
    EXPECT_TRUE(PlatformAlerts::pressButton(0));
    // Still the one page from openWebpage: neither the forced updates nor "取消" added another.
    EXPECT_EQ(Utils::openedPages().size(), 1u);
    EXPECT_EQ(call("'Utils', 'updatePkg', 'https://example.org/new'"), "ok");
    // Index 2 is out of range for two buttons. It is refused and the alert stays, so the next
    // press still finds it.
    EXPECT_FALSE(PlatformAlerts::pressButton(2));
    EXPECT_TRUE(PlatformAlerts::pressButton(1));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(Utils::openedPages().size(), 2u);
    EXPECT_EQ(Utils::openedPages()[1], "https://example.org/new");
    EXPECT_NE(log.find("clickButtonAtIndex:0"), std::string::npos) << log;
    EXPECT_NE(log.find("clickButtonAtIndex:1"), std::string::npos) << log;
}

TEST_F(GlueClassesTest, AnalyticsReportsToTheLog) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("'Analytics', 'init', {key = 'apxgkv4q35873mea', channel = 'c1'}"), "ok");
    EXPECT_EQ(call("'Analytics', 'onEvent', 'opened'"), "ok");
    EXPECT_EQ(call("'Analytics', 'onEventEx', {event = 'bought', item = 'sword'}"), "ok");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("analytics: reporter started policy=1 channel=c1"), std::string::npos) << log;
    EXPECT_EQ(log.find("apxgkv4q35873mea"), std::string::npos) << "the key is not logged\n" << log;
    EXPECT_NE(log.find("analytics: event opened"), std::string::npos) << log;
    // The event field names the event and is also listed among its attributes, ahead of item.
    EXPECT_NE(log.find("analytics: event bought with event=bought item=sword"), std::string::npos) << log;
}

}  // namespace
}  // namespace stage::test
