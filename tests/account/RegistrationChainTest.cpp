// Registration and binding by phone: the number screen, the code screen's countdown,
// resend and check, the details screen's checks, requests and saved list, and a whole
// registration through the login screens against the fake passport.
#include "AccountKitFixture.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/WebPlaceholder.h"
#include "ComPlatfrom/view/AccountVerify.h"
#include "ComPlatfrom/view/NormalLogin.h"
#include "ComPlatfrom/view/NormalRegister.h"
#include "ComPlatfrom/view/RegisterAccount.h"
#include "FormScreenFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace stage::account::test {
namespace {

// Written out again in the expected requests and labels below, so those literals depend on this
// value.
const char* const kRegistrationPhone = "13800000000";
const char* const kRegistrationSecret = "abc123";
const char* const kRegistrationSecretDigest = "E9127669AE41DA83E319FFEE3B3DE314";  // of "abc123"

class RegistrationChainTest : public FormScreenTest {
protected:
    // The countdown starts when the screen is created, so times in the tests count from this call.
    // Creation sends no request: the first one seen in CodeCheckSendsRegcodechkAndOpensTheDetails
    // is the check itself.
    std::shared_ptr<AccountVerify> openCodeScreen() {
        auto verify = AccountVerify::create(kRegistrationPhone);
        verify->setDelegate(recorder);
        return verify;
    }
    // Skips the number and code screens. The code passed here returns in the reg request as
    // code=654321, while the bindtel request goes out without it.
    std::shared_ptr<RegisterAccount> openDetails() {
        auto details = RegisterAccount::create(kRegistrationPhone, "654321");
        details->setDelegate(recorder);
        return details;
    }
    // Sets all three fields each time, so one screen can serve many rows without text left over
    // from the row before.
    static void fill(const std::shared_ptr<RegisterAccount>& details, const std::string& nick, const std::string& pwd,
                     const std::string& confirm) {
        details->mUserame()->setText(nick);
        details->mPassword()->setText(pwd);
        details->mConfirmPassword()->setText(confirm);
    }
};

// The same screen serves registration and binding. It picks its title from the session, so the
// login has to come before the second screen is created.
TEST_F(RegistrationChainTest, NumberScreenTitleFollowsTheSession) {
    auto reg = NormalRegister::create();
    EXPECT_EQ("注册", formTitle(reg->mMainView()));
    logIn();
    auto bind = NormalRegister::create();
    EXPECT_EQ("绑定", formTitle(bind->mMainView()));
    // Finds the link by its place among the panel's subviews; a view inserted before it would
    // shift the index and break this lookup.
    auto link = std::dynamic_pointer_cast<Button>(bind->mMainView()->subviews().at(3));
    ASSERT_NE(nullptr, link);
    EXPECT_EQ("用户隐私条款", link->title());
    EXPECT_EQ(Point(15, 119), link->frame().origin);
}

TEST_F(RegistrationChainTest, NumberIsCheckedBeforeAnythingIsSent) {
    auto reg = NormalRegister::create();
    // Set up ahead of the loop so that the zero check after it covers all six refused numbers.
    const TransferCounter sent;
    // Empty, ten digits, the prefixes 128 and 198, a letter in the eleventh place, and a first
    // digit other than 1.
    for (const char* number : {"", "1380000000", "12800000000", "19800000000", "1380000000a", "23800000000"}) {
        singleField(reg->mMainView())->setText(number);
        reg->clickconfirmButton();
        EXPECT_EQ("请输入正确的手机号", tipsIn(*reg)) << number;
        // nullopt means that no overlay came up at all. A request under way would show one, with a
        // title that may be empty.
        EXPECT_EQ(std::nullopt, overlayTitle(*reg)) << number;
    }
    EXPECT_EQ(0u, sent.started());
}

// Covers both ways out of the code screen: going back, which must stay silent towards the opener,
// and a finished flow, which must be passed up.
TEST_F(RegistrationChainTest, NumberScreenSendsRegcodeAndOpensTheCodeScreen) {
    auto reg = NormalRegister::create();
    reg->setDelegate(recorder);
    singleField(reg->mMainView())->setText(kRegistrationPhone);
    reg->clickconfirmButton();
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*reg));
    EXPECT_EQ("REQ GET /json/regcode/?acc=13800000000&appid=1001", nextRequest());
    // The code screen is added when the reply is handled, not on the click, hence the polling.
    pollUntil([&]() { return reg->viewWithTag(NormalRegister::kAccountVerifyTag) != nullptr; });
    auto verify = std::dynamic_pointer_cast<AccountVerify>(reg->viewWithTag(NormalRegister::kAccountVerifyTag));
    ASSERT_NE(nullptr, verify);
    EXPECT_EQ(kRegistrationPhone, verify->mAccount());
    EXPECT_EQ("验证码已发送至 : 13800000000", verify->sentToLabel()->text());
    EXPECT_EQ("账号验证", formTitle(verify->mMainView()));
    // Only the top screen follows the keyboard.
    EXPECT_EQ(1u, keyboardObservers());
    MainLoop::main().advance(0.5);
    verify->clickBack();
    // Checked before the loop moves on: the keyboard has to change hands on the click itself, not
    // when the closed screen is finally removed 0.3 s later.
    EXPECT_EQ(1u, keyboardObservers());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, reg->viewWithTag(NormalRegister::kAccountVerifyTag));
    EXPECT_EQ(kRegistrationPhone, singleField(reg->mMainView())->text());
    EXPECT_EQ(0u, recorder->reports());

    // A finished flow's panel goes up unchanged.
    auto panel = View::create(Rect(0, 0, 1, 1));
    // Stands in for a finished code screen. The number screen reports it under its own callback
    // name, cancleNormalRegister.
    reg->cancleAccountVerify(panel);
    ASSERT_EQ(1u, recorder->views.size());
    EXPECT_EQ("cancleNormalRegister", recorder->views[0].first);
    EXPECT_EQ(panel, recorder->views[0].second);
}

// The address is a static setting shared by the register screens. A refused value returns false
// and leaves the last accepted one in place.
TEST_F(RegistrationChainTest, PrivacyPageShowsTheSettingAndFollowsRotation) {
    EXPECT_TRUE(NormalRegister::setPrivacyPageUrl("https://promo.example/tuiguang/html/page_88.html"));
    // Refused are plain http to another host, the file and javascript schemes, an empty string,
    // and an https address that carries a user name and password.
    for (const char* refused : {"http://promo.example/page.html", "file:///etc/passwd", "javascript:alert(1)", "",
                                "https://user:pw@promo.example/p.html"})
        EXPECT_FALSE(NormalRegister::setPrivacyPageUrl(refused)) << refused;
    EXPECT_EQ("https://promo.example/tuiguang/html/page_88.html", NormalRegister::privacyPageUrl());
    // Plain http passes here because the host is this machine; compare the first refused address
    // above.
    EXPECT_TRUE(NormalRegister::setPrivacyPageUrl("http://127.0.0.1:9/privacy.html"));

    auto reg = NormalRegister::create();
    // Puts the field into editing first; otherwise the later check that opening the page ends
    // editing would pass without proving anything.
    singleField(reg->mMainView())->becomeFirstResponder();
    reg->clickPrivacyPolicy();
    EXPECT_FALSE(singleField(reg->mMainView())->isEditing());
    auto page = std::dynamic_pointer_cast<WebPlaceholder>(reg->viewWithTag(NormalRegister::kPrivacyPageTag));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(reg->subviews().back(), page);  // above the panel
    EXPECT_EQ("http://127.0.0.1:9/privacy.html", page->url());
    EXPECT_EQ(Rect(0, 0, 667, 375), page->frame());
    std::shared_ptr<View> close = page->viewWithTag(NormalRegister::kPrivacyCloseTag);
    ASSERT_NE(nullptr, close);
    // The button keeps to the right edge: 667 - 44 = 623 here, and 375 - 44 = 331 after the
    // rotation below, with the top staying at 5.
    EXPECT_EQ(Rect(623, 5, 44, 44), close->frame());
    reg->runOrientation(1, Size(375, 667));
    EXPECT_EQ(Rect(0, 0, 375, 667), page->frame());
    EXPECT_EQ(Rect(331, 5, 44, 44), close->frame());
    // Pressed through the button's own action, which also checks that the action is connected. The
    // page must be gone at once, without the loop advancing.
    std::dynamic_pointer_cast<Button>(close)->sendActions();
    EXPECT_EQ(nullptr, reg->viewWithTag(NormalRegister::kPrivacyPageTag));
}

// The address comes from the game's Info.plist when the platform starts; one that is
// not https (or http to this machine) keeps the old one.
TEST_F(RegistrationChainTest, PrivacyPageAddressIsReadWhenThePlatformStarts) {
    stage::test::TempDir game;
    FileUtils::getInstance()->addSearchPath(game.path() + "/", true);
    // Drops the cached file lookups before each write, so that an earlier lookup cannot answer for
    // the new Info.plist.
    const auto writeInfo = [&game](const std::string& url) {
        FileUtils::getInstance()->purgeCachedEntries();
        return stage::test::writeFile(game.file("Info.plist"),
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                      "<key>PrivacyPageURL</key><string>" + url + "</string></dict></plist>\n");
    };
    YJInitConfigure config;
    config.setAppId("1001");
    config.setAppKey("Key9");
    ASSERT_TRUE(writeInfo("https://promo.example/tuiguang/html/page_88.html"));
    VADedAdedivuz::sharedVADedAdedivuz()->initPlatform(config);
    EXPECT_EQ("https://promo.example/tuiguang/html/page_88.html", NormalRegister::privacyPageUrl());
    // The second start reads an address that the setting refuses. Its path differs from the first,
    // so a wrongly accepted value would show.
    ASSERT_TRUE(writeInfo("http://promo.example/elsewhere.html"));
    VADedAdedivuz::sharedVADedAdedivuz()->initPlatform(config);
    EXPECT_EQ("https://promo.example/tuiguang/html/page_88.html", NormalRegister::privacyPageUrl());
    // The platform object is shared, so the test undoes its own start before it ends.
    VADedAdedivuz::sharedVADedAdedivuz()->reset();
}

// The countdown as the player sees it: built at 0, first tick at 0.3 s, one a second.
TEST_F(RegistrationChainTest, CountdownTable) {
    auto verify = openCodeScreen();
    const std::shared_ptr<Button>& resend = verify->resendButton();
    // One moment of the countdown. The time is absolute, counted from the creation of the screen,
    // and count is the number of ticks so far, which returns to 0 at the end.
    struct Row {
        double at;
        const char* label;
        bool enabled;
        const char* image;
        int count;
    };
    // The label shows 30 minus the ticks: at 1.3 s two ticks have passed, giving 28. The thirtieth
    // tick at 29.3 s shows 0s with the button still disabled; the thirty-first resets the count
    // and enables it. The row at 40 s shows that ticking has stopped.
    const std::vector<Row> rows = {
        {0, "重新发送(30s)", false, "yjresetsend1.png", 0},   {0.3, "重新发送(29s)", false, "yjresetsend1.png", 1},
        {1.3, "重新发送(28s)", false, "yjresetsend1.png", 2}, {29.3, "重新发送(0s)", false, "yjresetsend1.png", 30},
        {30.3, "重新发送", true, "yjresetsend2.png", 0},      {40, "重新发送", true, "yjresetsend2.png", 0},
    };
    double now = 0;
    for (const Row& row : rows) {
        // Turns absolute times into steps, for example 1.3 - 0.3 = 1 s, so the rows must stay in
        // ascending order.
        MainLoop::main().advance(row.at - now);
        now = row.at;
        EXPECT_EQ(row.label, verify->mResendLabel()->text()) << row.at;
        EXPECT_EQ(row.enabled, resend->isEnabled()) << row.at;
        EXPECT_EQ(row.image, resend->imageName()) << row.at;
        EXPECT_EQ(row.count, verify->mTimerCount()) << row.at;
    }
    EXPECT_EQ(Color::white(), verify->mResendLabel()->textColor());
    // The label lies inside the button and covers it fully, so it takes the place of a button
    // title.
    EXPECT_EQ(verify->mResendLabel()->superview(), resend);
    EXPECT_EQ(resend->bounds(), verify->mResendLabel()->frame());
}

// A resend sends the same regcode request as the number screen did and starts a fresh countdown
// without waiting for the reply.
TEST_F(RegistrationChainTest, ResendRestartsTheCountdownAndSendsRegcode) {
    auto verify = openCodeScreen();
    MainLoop::main().advance(30.3);
    ASSERT_TRUE(verify->resendButton()->isEnabled());
    verify->resendButton()->sendActions();
    // The label reads 30 and the new timer's first tick follows at once.
    EXPECT_EQ("重新发送(29s)", verify->mResendLabel()->text());
    // Grey while counting; CountdownTable finds the label white once the countdown is over.
    EXPECT_EQ(Color::rgb(200, 200, 200), verify->mResendLabel()->textColor());
    EXPECT_FALSE(verify->resendButton()->isEnabled());
    EXPECT_EQ("yjresetsend1.png", verify->resendButton()->imageName());
    EXPECT_EQ("REQ GET /json/regcode/?acc=13800000000&appid=1001", nextRequest());
    pollUntil([&]() { return !tipsIn(*verify->mMainView()).empty(); });
    EXPECT_EQ("验证码发送成功", tipsIn(*verify->mMainView()));
    // One timer: one tick a second. The reply came after whole steps of 0.2 s, which can
    // end a hair before a tick is due; half a second on, the next second holds one tick.
    MainLoop::main().advance(0.5);
    // Read after the half second, so that the next full second holds exactly one tick. Two ticks
    // here would mean that the old timer still runs beside the new one.
    const int count = verify->mTimerCount();
    MainLoop::main().advance(1);
    EXPECT_EQ(count + 1, verify->mTimerCount());
}

// One reply to a resend and the tip it must produce. A missing reply stands for a request that
// brought nothing back, and name only labels failures.
struct ResendReplyCase {
    const char* name;
    std::optional<BridgeValue> reply;
    const char* tip;
};

// A resend that failed is not reported as sent.
TEST_F(RegistrationChainTest, ResendRepliesAreClassified) {
    // A dictionary without "isok" counts as a failed connection, just like no reply. The code is
    // understood both as a string ("401") and as an integer (0), and only 0 gives the success tip.
    const std::vector<ResendReplyCase> cases = {
        {"none", std::nullopt, "联网失败"},
        {"empty", BridgeValue::dictionary(), "联网失败"},
        {"refused", passportReply({{"isok", BridgeValue::ofString("401")}}), "参数错误"},
        {"sent", passportReply({{"isok", BridgeValue::ofInt(0)}}), "验证码发送成功"},
    };
    auto verify = openCodeScreen();
    // The recovery code screen runs through the same table, so a change to the tips of one screen
    // has to be made in the other too.
    auto recovery = PasswordVerify::create(kRegistrationPhone);
    for (const ResendReplyCase& c : cases) {
        // Points into the table's own value, which outlives both calls; a row without a reply
        // passes null.
        const BridgeValue* reply = c.reply ? &*c.reply : nullptr;
        verify->finishLoadDataWithType(AccountVerify::kResendType, reply);
        EXPECT_EQ(c.tip, tipsIn(*verify->mMainView())) << c.name;
        recovery->finishLoadDataWithType(PasswordVerify::kResendType, reply);
        EXPECT_EQ(c.tip, tipsIn(*recovery->mMainView())) << c.name;
    }
    // Each answers its own resend type only.
    CommonFunc::popupTipsView(verify->mMainView().get(), 999, std::nullopt);
    CommonFunc::popupTipsView(recovery->mMainView().get(), 999, std::nullopt);
    // The types are swapped on purpose. A null reply that was accepted would show "联网失败", so an
    // empty tip proves that it was ignored.
    verify->finishLoadDataWithType(PasswordVerify::kResendType, nullptr);
    recovery->finishLoadDataWithType(AccountVerify::kResendType, nullptr);
    EXPECT_EQ("", tipsIn(*verify->mMainView()));
    EXPECT_EQ("", tipsIn(*recovery->mMainView()));
}

TEST_F(RegistrationChainTest, MalformedCodeGivesTip7AndSendsNothing) {
    auto verify = openCodeScreen();
    const TransferCounter sent;
    // Besides the wrong lengths there are three six-character inputs that fail on content: a
    // letter, full-width digits and a space. Only the plain digits 0 to 9 count.
    for (const char* code : {"", "12345", "1234567", "12a456", "１２３４５６", "123 45"}) {
        singleField(verify->mMainView())->setText(code);
        verify->clickConfirmButton();
        EXPECT_EQ("验证码应由6位数字组成", tipsIn(*verify)) << code;
        EXPECT_EQ(std::nullopt, overlayTitle(*verify)) << code;
    }
    EXPECT_EQ(0u, sent.started());
}

// An accepted code opens the details screen above the code screen and also brings the countdown to
// an early end.
TEST_F(RegistrationChainTest, CodeCheckSendsRegcodechkAndOpensTheDetails) {
    auto verify = openCodeScreen();
    // Six ticks have passed by now, so the countdown is well short of its end when the code is
    // accepted.
    MainLoop::main().advance(5.3);
    singleField(verify->mMainView())->setText("654321");
    verify->clickConfirmButton();
    EXPECT_EQ("REQ GET /json/regcodechk/?acc=13800000000&code=654321&appid=1001", nextRequest());
    pollUntil([&]() { return verify->viewWithTag(AccountVerify::kRegisterAccountTag) != nullptr; });
    auto details = std::dynamic_pointer_cast<RegisterAccount>(verify->viewWithTag(AccountVerify::kRegisterAccountTag));
    ASSERT_NE(nullptr, details);
    EXPECT_EQ(kRegistrationPhone, details->mAccount());
    // The accepted code ends the running countdown at its next tick.
    MainLoop::main().advance(1);
    EXPECT_EQ(0, verify->mTimerCount());
    EXPECT_TRUE(verify->resendButton()->isEnabled());
    details->clickBack();
    // The code screen gets the keyboard back on the click, before the details screen has left the
    // tree.
    EXPECT_EQ(1u, keyboardObservers());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, verify->viewWithTag(AccountVerify::kRegisterAccountTag));
    EXPECT_EQ("重新发送", verify->mResendLabel()->text());
}

// The three inputs of the details screen and the single tip expected for them. When several inputs
// are wrong, the tip belongs to the check that comes first.
struct DetailsCheckCase {
    const char* nick;
    const char* pwd;
    const char* confirm;
    const char* tip;
};

TEST_F(RegistrationChainTest, DetailsAreCheckedInOrder) {
    // The nickname is judged first, then the form of the password and its confirmation, then
    // whether they match. Three empty fields therefore give the nickname tip. "玩家" passes with two
    // characters, while "_" and "&" are refused, and the last row shows that the comparison is
    // case-sensitive.
    const std::vector<DetailsCheckCase> cases = {
        {"", "", "", "昵称应由4-12位非特殊字符组成"},
        {"ab_c", "abc123", "abc123", "昵称应由4-12位非特殊字符组成"},
        {"玩家&x", "abc123", "abc123", "昵称应由4-12位非特殊字符组成"},
        {"玩家", "", "abc123", "密码应由6-12位字母或数字组成"},
        {"玩家", "abc12", "abc12", "密码应由6-12位字母或数字组成"},
        {"玩家", "abc123", "", "密码应由6-12位字母或数字组成"},
        {"玩家", "abc12!", "abc12!", "密码应由6-12位字母或数字组成"},
        {"玩家", "abc123", "abc124", "两次设置的密码不相同"},
        {"玩家", "abc123", "ABC123", "两次设置的密码不相同"},
    };
    auto details = openDetails();
    const TransferCounter sent;
    for (const DetailsCheckCase& c : cases) {
        fill(details, c.nick, c.pwd, c.confirm);
        details->clickConfirmButton();
        EXPECT_EQ(c.tip, tipsIn(*details)) << c.nick << " " << c.pwd << " " << c.confirm;
        EXPECT_EQ(std::nullopt, overlayTitle(*details));
    }
    EXPECT_EQ(0u, sent.started());
}

// Sent without a session, the form registers a new account. Unlike a password reset, it leaves an
// older record of the same number in the list.
TEST_F(RegistrationChainTest, RegistrationSendsRegUnderItsTitleAndSavesTheAccountFirst) {
    // The number is already saved in second place, so three records must become four, with both
    // records of the number present.
    save({formAccount("YJ1"), formAccount(kRegistrationPhone), formAccount("YJ3")});
    auto details = openDetails();
    // A one-character nickname passes the screen's checks: the server judges it.
    fill(details, "P", kRegistrationSecret, kRegistrationSecret);
    details->clickConfirmButton();
    // Registration puts its title on the overlay; binding, tested next, shows an empty one.
    EXPECT_EQ(std::optional<std::string>("注册"), overlayTitle(*details));
    EXPECT_EQ(std::string("REQ GET /json/reg/?acc=13800000000&nick=P&pwd=") + kRegistrationSecretDigest +
                  "&code=654321&appid=1001&sc=c7&pl=&imei=&imsi=",
              nextRequest());
    pollUntil([&]() { return recorder->reports() > 0; });
    ASSERT_EQ(1u, recorder->views.size());
    EXPECT_EQ("cancleRegisterAccount", recorder->views[0].first);
    EXPECT_EQ(details->mMainView(), recorder->views[0].second);
    // After a success the screen no longer follows the keyboard, although the test still holds it.
    EXPECT_EQ(0u, keyboardObservers());
    // The new record heads the list; nothing else is touched.
    const auto accounts = SaveData::shareInstance()->getUserArray();
    EXPECT_EQ((std::vector<std::string>{kRegistrationPhone, "YJ1", kRegistrationPhone, "YJ3"}), savedAccountNames());
    EXPECT_EQ(2, accounts[0]->mType());
    EXPECT_EQ("P", accounts[0]->mName());
    EXPECT_EQ(kRegistrationSecretDigest, accounts[0]->mPwd());
    // Registering does not log the player in. That is left to the first login screen, as the
    // scripted registration at the end shows.
    EXPECT_FALSE(SaveLoginInfo::shareInstance()->mIsLogined());
}

// With a session in place the same form binds the phone to the current account: uid and token come
// from the session, and the code is not sent.
TEST_F(RegistrationChainTest, BindingSendsBindtelWithoutTitleAndReplacesTheHead) {
    logIn();
    // The head of the list is taken as the account being bound. YJ1 gives way to the number
    // although the names differ, and the other two stay in place.
    save({formAccount("YJ1"), formAccount("YJ2"), formAccount("YJ3")});
    auto details = openDetails();
    fill(details, "Player1", kRegistrationSecret, kRegistrationSecret);
    details->clickConfirmButton();
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*details));
    EXPECT_EQ(std::string("REQ GET /json/bindtel/?uid=9&acc=13800000000&nick=Player1&pwd=") + kRegistrationSecretDigest +
                  "&appid=1001&token=t",
              nextRequest());
    pollUntil([&]() { return recorder->reports() > 0; });
    ASSERT_EQ(1u, recorder->views.size());
    EXPECT_EQ(details->mMainView(), recorder->views[0].second);
    EXPECT_EQ((std::vector<std::string>{kRegistrationPhone, "YJ2", "YJ3"}), savedAccountNames());
    // Binding changes the saved record only; the session keeps its uid and stays logged in.
    EXPECT_EQ("9", SaveLoginInfo::shareInstance()->mUid());
    EXPECT_TRUE(SaveLoginInfo::shareInstance()->mIsLogined());

    // The record's type is the reply's "itype"; an empty list has nothing to replace.
    save({});
    auto again = openDetails();
    fill(again, "Player2", kRegistrationSecret, kRegistrationSecret);
    // "itype" arrives as the string "1" and is stored as the number 1.
    const BridgeValue bound = passportReply({{"isok", BridgeValue::ofInt(0)}, {"itype", BridgeValue::ofString("1")}});
    again->finishLoadDataWithType(RegisterAccount::kBindType, &bound);
    const auto accounts = SaveData::shareInstance()->getUserArray();
    ASSERT_EQ(1u, accounts.size());
    EXPECT_EQ(1, accounts[0]->mType());
    EXPECT_EQ("Player2", accounts[0]->mName());
}

// A success for a screen whose opener is gone is stored; nobody is told; a second success
// changes nothing more.
TEST_F(RegistrationChainTest, LateSuccessIsStoredOnceAndReportedOnlyToALiveOpener) {
    save({formAccount("YJ1")});
    auto details = openDetails();
    fill(details, "Late", kRegistrationSecret, kRegistrationSecret);
    // Drops the test's reference to the opener. The screen does not keep it alive, so the success
    // below finds nobody to tell but must still be saved.
    recorder.reset();
    const BridgeValue ok = passportReply({{"isok", BridgeValue::ofInt(0)}});
    details->finishLoadDataWithType(RegisterAccount::kRegisterType, &ok);
    // Delivers the same success again; a second save would add another record at the head.
    details->finishLoadDataWithType(RegisterAccount::kRegisterType, &ok);
    EXPECT_EQ((std::vector<std::string>{kRegistrationPhone, "YJ1"}), savedAccountNames());

    // openDetails hands the current recorder to the screen, so a new one is needed before the
    // second half.
    recorder = std::make_shared<FormRecorder>();
    auto twice = openDetails();
    fill(twice, "Twice", kRegistrationSecret, kRegistrationSecret);
    twice->finishLoadDataWithType(RegisterAccount::kRegisterType, &ok);
    twice->finishLoadDataWithType(RegisterAccount::kRegisterType, &ok);
    EXPECT_EQ(1u, recorder->reports());
    // Two records from the first half plus one from this screen. Saving the repeated success would
    // make four.
    EXPECT_EQ(3u, savedAccountNames().size());
}

// Codes, passwords and digests typed here stay out of the log, debug mode included.
TEST_F(RegistrationChainTest, NoSecretReachesTheLog) {
    // Debug mode is switched on before the capture starts, so whatever it adds to the log is
    // checked too.
    VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(true);
    stage::test::LogCapture log;
    auto verify = openCodeScreen();
    singleField(verify->mMainView())->setText("654321");
    verify->clickConfirmButton();
    ASSERT_FALSE(nextRequest().empty());
    pollUntil([&]() { return verify->viewWithTag(AccountVerify::kRegisterAccountTag) != nullptr; });
    auto details = std::dynamic_pointer_cast<RegisterAccount>(verify->viewWithTag(AccountVerify::kRegisterAccountTag));
    ASSERT_NE(nullptr, details);
    fill(details, "Player1", kRegistrationSecret, kRegistrationSecret);
    details->clickConfirmButton();
    ASSERT_FALSE(nextRequest().empty());
    pollUntil([&]() { return recorder->reports() > 0; });
    // Sends a refusal through the screen after the success, so the log check also covers the path
    // for a failed reply.
    const BridgeValue refused = passportReply({{"isok", BridgeValue::ofInt(112)}});
    details->finishLoadDataWithType(RegisterAccount::kRegisterType, &refused);
    // The mode belongs to the shared platform object and is switched back before the results are
    // judged.
    VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(false);
    const std::string text = stage::test::LogCapture::all();
    // The digest is listed in both upper and lower case because the search is case-sensitive.
    for (const char* secret : {"654321", kRegistrationSecret, kRegistrationSecretDigest, "e9a5b934db6905019371cfe0d9a9ede8"})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in: " << text;
}

// The whole registration as a player makes it: the first login screen, the account login,
// the number, the code and the details; then the first login screen logs in.
class ScriptedRegistrationTest : public FormScreenTest {
protected:
    // These requests use /quick/ paths, which the parsing below relies on.
    ScriptedRegistrationTest() : FormScreenTest("quick") {}
};

// Only clicks and typed text drive this test. Each screen is fetched from its parent by tag once
// the reply that opens it has been handled.
TEST_F(ScriptedRegistrationTest, FromTheFirstLoginScreenToALogin) {
    auto first = FirstLogin::create();
    first->view();
    first->clickOldUserButton();  // no saved account: the account login screen
    auto login = std::dynamic_pointer_cast<NormalLogin>(first->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, login);
    login->clickRegisterButton();
    auto reg = std::dynamic_pointer_cast<NormalRegister>(login->viewWithTag(NormalLogin::kNormalRegisterTag));
    ASSERT_NE(nullptr, reg);
    EXPECT_EQ(1u, keyboardObservers());
    MainLoop::main().advance(0.5);
    singleField(reg->mMainView())->insertText(kRegistrationPhone);
    reg->clickconfirmButton();
    pollUntil([&]() { return reg->viewWithTag(NormalRegister::kAccountVerifyTag) != nullptr; });
    auto verify = std::dynamic_pointer_cast<AccountVerify>(reg->viewWithTag(NormalRegister::kAccountVerifyTag));
    ASSERT_NE(nullptr, verify);
    singleField(verify->mMainView())->insertText("654321");
    verify->clickConfirmButton();
    pollUntil([&]() { return verify->viewWithTag(AccountVerify::kRegisterAccountTag) != nullptr; });
    auto details = std::dynamic_pointer_cast<RegisterAccount>(verify->viewWithTag(AccountVerify::kRegisterAccountTag));
    ASSERT_NE(nullptr, details);
    details->mUserame()->insertText("Player1");
    details->mPassword()->insertText(kRegistrationSecret);
    details->mConfirmPassword()->insertText(kRegistrationSecret);
    details->clickConfirmButton();
    // The last click sends only the registration. Its success travels up through the screens, and
    // the first login screen then logs in and produces the notice.
    pollUntil([&]() { return !notices.empty(); });

    std::vector<std::string> words;
    for (int i = 0; i < 4; ++i) {
        const std::string line = nextRequest();
        // Steps over the seven characters of "/quick/" to the request name, which ends at the next
        // slash. In "REQ GET /quick/regcode/?acc=..." the match is at 8, the name starts at 15 and
        // the slash is at 22, which gives "regcode".
        const size_t start = line.find("/quick/") + 7;
        words.push_back(line.substr(start, line.find('/', start) - start));
        // The fourth request is the login. It has to use the number and the digest of the password
        // just registered, though nobody typed them into a login form.
        if (i == 3) {
            EXPECT_NE(std::string::npos, line.find(std::string("acc=13800000000&pwd=") + kRegistrationSecretDigest)) << line;
        }
    }
    EXPECT_EQ((std::vector<std::string>{"regcode", "regcodechk", "reg", "login"}), words);
    ASSERT_EQ(1u, notices.size());
    EXPECT_TRUE(notices[0].get("result")->boolean);
    EXPECT_EQ(kRegistrationPhone, savedAccountNames().at(0));
    // Gives the closing screens time to go, then confirms that the login screen has left the tree
    // and that no second notice followed.
    MainLoop::main().advance(2);
    EXPECT_EQ(nullptr, first->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    EXPECT_EQ(1u, notices.size());
}

}  // namespace
}  // namespace stage::account::test
