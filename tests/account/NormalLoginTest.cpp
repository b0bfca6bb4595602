// The account login screen: layout, the diagnostic entry, the field rules, the replies
// (tips, notification, session, saved list), the request on the wire and the keyboard.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/NormalLogin.h"
#include "FakePassport.h"
#include "FormScreenFixture.h"

namespace stage::account::test {
namespace {

const char* const kLoginDigest = "E10ADC3949BA59ABBE56E057F20F883E";  // of "123456"

struct RecordingNormalLoginDelegate : NormalLoginDelegate {
    std::vector<ViewPtr> calls;
    void cancleNormalLogin(const ViewPtr& view) override { calls.push_back(view); }
};

class NormalLoginTest : public PassportScreenTest {
protected:
    NormalLoginTest() : PassportScreenTest("json") {}
    void SetUp() override {
        PassportScreenTest::SetUp();
        screen = NormalLogin::create();
        screen->setDelegate(delegate);
    }
    void TearDown() override {
        screen.reset();
        PassportScreenTest::TearDown();
    }
    void type(const std::string& account, const std::string& password) {
        screen->mUserame()->setText(account);
        screen->mPassword()->setText(password);
    }
    std::shared_ptr<NormalLogin> screen;
    std::shared_ptr<RecordingNormalLoginDelegate> delegate = std::make_shared<RecordingNormalLoginDelegate>();
};

TEST_F(NormalLoginTest, PanelAndFieldsAreLaidOutInTheCentre) {
    EXPECT_EQ(Rect(0, 0, 667, 375), screen->frame());
    EXPECT_EQ(Rect(158.5, -146, 350, 667), screen->scrollView()->frame());
    const std::shared_ptr<View>& panel = screen->mMainView();
    EXPECT_EQ(Rect(0, 193.5, 350, 280), panel->frame());
    EXPECT_EQ(Color::rgb(36, 39, 41), panel->backgroundColor());
    EXPECT_EQ("手机号/临时账号", screen->mUserame()->placeholder());
    EXPECT_EQ(ReturnKeyType::Next, screen->mUserame()->returnKeyType());
    EXPECT_FALSE(screen->mUserame()->isSecureTextEntry());
    EXPECT_EQ("密码", screen->mPassword()->placeholder());
    EXPECT_EQ(ReturnKeyType::Done, screen->mPassword()->returnKeyType());
    EXPECT_TRUE(screen->mPassword()->isSecureTextEntry());
    // The two fields share the grey box, one above the other.
    const Rect box = screen->mUserame()->superview()->frame();
    EXPECT_EQ(15, box.minX());
    EXPECT_EQ(90, box.size.height);
    EXPECT_EQ(45, screen->mPassword()->frame().minY());
}

TEST_F(NormalLoginTest, DiagnosticEntryShowsTheVersionAndSendsNothing) {
    const TransferCounter sent;
    type("vorul", "");
    screen->clickLoginButton();
    EXPECT_TRUE(screen->mIsBlankDoor());
    EXPECT_EQ("9.2.2.3", screen->mPassword()->text());
    EXPECT_FALSE(screen->mPassword()->isSecureTextEntry());
    EXPECT_EQ(nullptr, screen->viewWithTag(LoadData::kLoadViewTag));
    EXPECT_EQ(0u, sent.started());
    // One character typed into the account field takes the version text away.
    EXPECT_TRUE(screen->mUserame()->insertText("x"));
    EXPECT_FALSE(screen->mIsBlankDoor());
    EXPECT_EQ("", screen->mPassword()->text());
    EXPECT_TRUE(screen->mPassword()->isSecureTextEntry());
    EXPECT_TRUE(notices.empty());
}

TEST_F(NormalLoginTest, EmptyFieldsAreToldAndNotSent) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "123456", "请输入账号"}, {"", "", "请输入账号"}, {"13800000000", "", "请输入密码"}};
    const TransferCounter sent;
    for (const auto& [account, password, tip] : cases) {
        type(account, password);
        screen->clickLoginButton();
        EXPECT_EQ(tip, tipsIn(*screen)) << account;
        EXPECT_EQ(nullptr, screen->viewWithTag(LoadData::kLoadViewTag));
    }
    EXPECT_EQ(0u, sent.started());
    EXPECT_TRUE(notices.empty());
}

TEST_F(NormalLoginTest, FieldsKeepTheirLimitsAndTheAccountOnlyLettersAndDigits) {
    const std::shared_ptr<TextField>& account = screen->mUserame();
    const std::shared_ptr<TextField>& password = screen->mPassword();
    EXPECT_TRUE(account->insertText("1380000000"));
    EXPECT_TRUE(account->insertText("0"));
    EXPECT_FALSE(account->insertText("1"));
    EXPECT_EQ("13800000000", account->text());
    account->setText("");
    EXPECT_FALSE(account->insertText("123456789012"));  // a longer paste is refused whole
    EXPECT_EQ("", account->text());
    for (const char* refused : {"a-b", "玩", "a b", "a&pwd=1", "#", "Ａ"}) EXPECT_FALSE(account->insertText(refused)) << refused;
    EXPECT_TRUE(account->insertText("YJ12345678"));
    EXPECT_TRUE(password->insertText("密码&#x 12345"));
    EXPECT_TRUE(password->insertText("6"));
    EXPECT_FALSE(password->insertText("7"));
    EXPECT_EQ(12u, utf16Length(password->text()));
    EXPECT_TRUE(password->deleteBackward());
}

struct NormalLoginReplyCase {
    const char* name;
    std::optional<BridgeValue> reply;
    std::string tip;  // on the panel
};

TEST_F(NormalLoginTest, UnsuccessfulRepliesShowTheirTipAndTellTheGame) {
    const std::vector<NormalLoginReplyCase> cases = {
        {"none", std::nullopt, "登录失败"},
        {"empty", BridgeValue::dictionary(), "登录失败"},
        // Without a user id and token a reply logs nobody in.
        {"no uid", passportReply({{"isok", BridgeValue::ofInt(0)}, {"Token", BridgeValue::ofString("t")}}), "登录失败"},
        {"refused", passportReply({{"isok", BridgeValue::ofInt(106)}}), CommonFunc::tipsText(106, std::nullopt)},
        {"bound", passportReply({{"isok", BridgeValue::ofString("117")}, {"tel", BridgeValue::ofString("13812345678")}}),
         "该临时账号已绑定，请用138****5678登录"},
    };
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray(
        {UserInfo::createInstance(1, std::string("YJ1"), std::string("n"), std::string("D"))}));
    type("13812345678", "123456");
    for (const NormalLoginReplyCase& c : cases) {
        notices.clear();
        screen->finishLoadDataWithType(NormalLogin::kLoginType, c.reply ? &*c.reply : nullptr);
        EXPECT_EQ(c.tip, tipsIn(*screen->mMainView())) << c.name;
        ASSERT_EQ(1u, notices.size()) << c.name;
        EXPECT_EQ(1u, notices[0].entries.size()) << c.name;
        ASSERT_NE(nullptr, notices[0].get("result"));
        EXPECT_FALSE(notices[0].get("result")->boolean) << c.name;
        EXPECT_FALSE(SaveLoginInfo::shareInstance()->mIsLogined()) << c.name;
        EXPECT_TRUE(delegate->calls.empty()) << c.name;
        EXPECT_EQ(1u, SaveData::shareInstance()->getUserArray().size()) << c.name;
    }
    // Other types are not this screen's.
    notices.clear();
    screen->finishLoadDataWithType(0, nullptr);
    EXPECT_TRUE(notices.empty());
}

TEST_F(NormalLoginTest, SuccessStoresSessionAndAccountFirstThenClosesAndTellsTheGame) {
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray(
        {UserInfo::createInstance(1, std::string("YJ1"), std::string("a"), std::string("DA")),
         UserInfo::createInstance(2, std::string("13812345678"), std::string("old"), std::string("DB")),
         UserInfo::createInstance(1, std::string("YJ3"), std::string("c"), std::string("DC"))}));
    type("13812345678", "123456");
    const BridgeValue success = passportReply({{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofInt(77)},
                                       {"Token", BridgeValue::ofString("tk")}, {"nick", BridgeValue::ofString("新名")},
                                       {"itype", BridgeValue::ofString("2")}});
    screen->finishLoadDataWithType(NormalLogin::kLoginType, &success);
    EXPECT_EQ("77", SaveLoginInfo::shareInstance()->mUid());
    EXPECT_EQ("tk", SaveLoginInfo::shareInstance()->mToken());
    EXPECT_TRUE(SaveLoginInfo::shareInstance()->mIsLogined());
    const auto accounts = SaveData::shareInstance()->getUserArray();
    ASSERT_EQ(3u, accounts.size());
    EXPECT_EQ("13812345678", accounts[0]->mAcc());
    EXPECT_EQ("新名", accounts[0]->mName());
    EXPECT_EQ(2, accounts[0]->mType());
    EXPECT_EQ(kLoginDigest, accounts[0]->mPwd());
    EXPECT_EQ("YJ1", accounts[1]->mAcc());
    EXPECT_EQ("YJ3", accounts[2]->mAcc());
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(screen->mMainView(), delegate->calls[0]);
    ASSERT_EQ(1u, notices.size());
    const BridgeValue& info = notices[0];
    EXPECT_EQ(4u, info.entries.size());
    EXPECT_TRUE(info.get("result")->boolean);
    EXPECT_TRUE(info.get("isLogin")->boolean);
    EXPECT_EQ("77", info.textOf("uid"));
    EXPECT_EQ("tk", info.textOf("token"));
    EXPECT_FALSE(SaveData::shareInstance()->getIsLogout());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(0.0, screen->mMainView()->presented().transform.a);
}

// On the wire: the account as typed and the digest of the password, under the overlay.
TEST_F(NormalLoginTest, LoginRequestCarriesTheDigestUnderTheOverlay) {
    type("YJ12345678", "123456");
    screen->clickLoginButton();
    EXPECT_NE(nullptr, screen->viewWithTag(LoadData::kLoadViewTag));
    const std::string line = server.readLine();
    EXPECT_EQ(0u, line.rfind("REQ GET /json/login/?acc=YJ12345678&pwd=" + std::string(kLoginDigest) +
                                 "&appid=1001&sc=c7&pl=&imei=&imsi=&sign=", 0))
        << line;
    EXPECT_EQ(" 0 ok", line.substr(line.size() - 5));
    pollUntil([this]() { return !notices.empty(); });
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ("9", notices[0].textOf("uid"));
    EXPECT_EQ("YJ12345678", SaveData::shareInstance()->getUserArray().at(0)->mAcc());
    ASSERT_EQ(1u, delegate->calls.size());
}

// The keyboard's top edge over the field box scrolls the panel just clear of it.
TEST_F(NormalLoginTest, KeyboardScrollsTheFieldsClear) {
    BridgeValue keyboard = BridgeValue::dictionary();
    keyboard.set("width", BridgeValue::ofFloat(667));
    keyboard.set("height", BridgeValue::ofFloat(200));
    // Keyboard top in panel coordinates: 375 - 200 - 187.5 + 140 = 127.5; the box ends at 142.
    screen->mUserame()->becomeFirstResponder();
    PlatformNotificationCenter::defaultCenter().post(kKeyboardDidShowNotification, keyboard);
    const std::shared_ptr<ScrollView>& scroll = screen->scrollView();
    EXPECT_EQ(Size(350, 14.5 + 667 + 10), scroll->contentSize());
    EXPECT_EQ(0, scroll->contentOffset().y);  // the account field is above the keyboard
    screen->mPassword()->becomeFirstResponder();
    MainLoop::main().advance(1);
    EXPECT_EQ(24.5, scroll->contentOffset().y);
    PlatformNotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, keyboard);
    EXPECT_EQ(Size(350, 667), scroll->contentSize());
}

TEST_F(NormalLoginTest, BackTellsTheOpenerWithNone) {
    screen->clickBack();
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(nullptr, delegate->calls[0]);
}

}  // namespace
}  // namespace stage::account::test
