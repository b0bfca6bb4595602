// Password recovery: the number screen, the recovery code screen, the reset and its saved
// record, the login screen's two links, and a whole recovery ending in a login with the
// new digest.
#include "AccountKitFixture.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/view/FindPassword.h"
#include "ComPlatfrom/view/NormalLogin.h"
#include "ComPlatfrom/view/PasswordVerify.h"
#include "ComPlatfrom/view/ResetPassword.h"
#include "FormScreenFixture.h"

namespace stage::account::test {
namespace {

// The expected request lines and label texts below spell this number out (acc=13912345678), so
// they have to change together with it.
const char* const kRecoveryPhone = "13912345678";
const char* const kNewSecret = "new456";
// The digest expected for kNewSecret. It turns up in the findpwd request, in the saved record and
// in the final login request, so it must be replaced whenever the password is.
const std::string kNewSecretDigest = "8BEDE560A794B4C3E97C0881F05746E2";

class RecoveryChainTest : public FormScreenTest {
protected:
    // Starts at the reset screen without the two screens before it. The number and code given here
    // come back in the findpwd request as acc and code=246810.
    std::shared_ptr<ResetPassword> openReset() {
        auto reset = ResetPassword::create(kRecoveryPhone, "246810");
        reset->setDelegate(recorder);
        return reset;
    }
};

// Refused numbers stop at a tip; an accepted one sends findpwdcode, and its reply puts the code
// screen on top. Going back must leave the number screen as it was.
TEST_F(RecoveryChainTest, NumberScreenChecksSendsFindpwdcodeAndOpensTheCodeScreen) {
    auto find = FindPassword::create();
    find->setDelegate(recorder);
    EXPECT_EQ("找回密码", formTitle(find->mMainView()));
    const TransferCounter sent;
    // The refusals in turn: nothing typed, the prefixes 129 and 199, eleven characters ending in
    // letters, and only ten digits.
    for (const char* number : {"", "12912345678", "19912345678", "139123456ab", "1391234567"}) {
        singleField(find->mMainView())->setText(number);
        find->clickconfirmButton();
        EXPECT_EQ("请输入正确的手机号", tipsIn(*find)) << number;
    }
    EXPECT_EQ(0u, sent.started());
    singleField(find->mMainView())->setText(kRecoveryPhone);
    find->clickconfirmButton();
    // An overlay with an empty title is up while the request runs. The optional keeps that apart
    // from having no overlay at all, which would be nullopt.
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*find));
    EXPECT_EQ("REQ GET /json/findpwdcode/?acc=13912345678&appid=1001", nextRequest());
    // The code screen exists only after the reply has been handled, so the test polls for its tag
    // before it casts and looks inside.
    pollUntil([&]() { return find->viewWithTag(FindPassword::kPasswordVerifyTag) != nullptr; });
    auto verify = std::dynamic_pointer_cast<PasswordVerify>(find->viewWithTag(FindPassword::kPasswordVerifyTag));
    ASSERT_NE(nullptr, verify);
    EXPECT_EQ("密码验证", formTitle(verify->mMainView()));
    EXPECT_EQ("验证码已发送至 : 13912345678", verify->sentToLabel()->text());
    MainLoop::main().advance(0.5);
    verify->clickBack();
    // The closed screen is looked for only after another 0.3 s, by which time it must have left
    // its parent.
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, find->viewWithTag(FindPassword::kPasswordVerifyTag));
    EXPECT_EQ(kRecoveryPhone, singleField(find->mMainView())->text());
    // A single observer means that the number screen follows the keyboard again and the closed one
    // has let go. Going back is not a finished flow, so the opener has heard nothing.
    EXPECT_EQ(1u, keyboardObservers());
    EXPECT_EQ(0u, recorder->reports());
}

TEST_F(RecoveryChainTest, CodeScreenResendsFindpwdcodeAndChecksWithRegcodechk) {
    auto verify = PasswordVerify::create(kRecoveryPhone);
    verify->setDelegate(recorder);
    // AccountVerify's countdown in CountdownTable ends at this same moment: the first tick comes
    // at 0.3 s and the thirty-first, which frees the button, 30 s later.
    MainLoop::main().advance(30.3);
    verify->clickResendButton();
    EXPECT_EQ("REQ GET /json/findpwdcode/?acc=13912345678&appid=1001", nextRequest());
    // The result of a resend shows on the panel, mMainView(), while the tip for a malformed code
    // shows on the screen itself. The two lookups are therefore made on different views.
    pollUntil([&]() { return !tipsIn(*verify->mMainView()).empty(); });
    EXPECT_EQ("验证码发送成功", tipsIn(*verify->mMainView()));
    singleField(verify->mMainView())->setText("24681");
    verify->clickConfirmButton();
    EXPECT_EQ("验证码应由6位数字组成", tipsIn(*verify));
    singleField(verify->mMainView())->setText("246810");
    verify->clickConfirmButton();
    EXPECT_EQ("REQ GET /json/regcodechk/?acc=13912345678&code=246810&appid=1001", nextRequest());
    pollUntil([&]() { return verify->viewWithTag(PasswordVerify::kResetPasswordTag) != nullptr; });
    auto reset = std::dynamic_pointer_cast<ResetPassword>(verify->viewWithTag(PasswordVerify::kResetPasswordTag));
    ASSERT_NE(nullptr, reset);
    EXPECT_EQ(kRecoveryPhone, reset->mAccount());
    auto panel = View::create(Rect(0, 0, 1, 1));
    // Calls the delegate method directly, as a finished reset screen would. The code screen has to
    // hand the same panel to its own opener under its own callback name.
    verify->cancleResetPassword(panel);
    ASSERT_EQ(1u, recorder->views.size());
    EXPECT_EQ("canclePasswordVerify", recorder->views[0].first);
    EXPECT_EQ(panel, recorder->views[0].second);
}

TEST_F(RecoveryChainTest, ResetChecksThenSendsFindpwd) {
    auto reset = openReset();
    // Format is judged before equality: "new45" matches its confirmation but is one character
    // short, so it gets the format tip. Only the last row, with two well-formed passwords, reaches
    // the comparison.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "", "密码应由6-12位字母或数字组成"},
        {"new456", "", "密码应由6-12位字母或数字组成"},  // an empty confirmation is tip 5, not 15
        {"new45", "new45", "密码应由6-12位字母或数字组成"},
        {"new456", "new457", "两次设置的密码不相同"},
    };
    const TransferCounter sent;
    for (const auto& [pwd, confirm, tip] : cases) {
        reset->mPassword()->setText(pwd);
        reset->mConfirmPassword()->setText(confirm);
        reset->clickConfirmButton();
        EXPECT_EQ(tip, tipsIn(*reset)) << pwd << "/" << confirm;
    }
    EXPECT_EQ(0u, sent.started());
    // The number sits in the middle of the list, so the test can tell moving to the head from
    // replacing in place.
    save({formAccount("YJ1"), formAccount(kRecoveryPhone, 1), formAccount("YJ3")});
    reset->mPassword()->setText(kNewSecret);
    reset->mConfirmPassword()->setText(kNewSecret);
    reset->clickConfirmButton();
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*reset));
    EXPECT_EQ("REQ GET /json/findpwd/?acc=13912345678&newpwd=" + kNewSecretDigest + "&code=246810&appid=1001", nextRequest());
    // The report to the opener marks the reply as handled; the saved list is read only after it.
    pollUntil([&]() { return recorder->reports() > 0; });
    ASSERT_EQ(1u, recorder->views.size());
    EXPECT_EQ("cancleResetPassword", recorder->views[0].first);
    EXPECT_EQ(reset->mMainView(), recorder->views[0].second);
    // The old record of the number gives way to the new one at the head.
    const auto accounts = SaveData::shareInstance()->getUserArray();
    EXPECT_EQ((std::vector<std::string>{kRecoveryPhone, "YJ1", "YJ3"}), savedAccountNames());
    EXPECT_EQ(2, accounts[0]->mType());
    // The reset has no nickname to store, so the record carries "tmp" until a login supplies one,
    // as the scripted recovery below shows.
    EXPECT_EQ("tmp", accounts[0]->mName());
    EXPECT_EQ(kNewSecretDigest, accounts[0]->mPwd());
}

// Feeds success replies straight into the screen, without a request. The fields are filled first
// because the saved digest has to come from them.
TEST_F(RecoveryChainTest, ResetOfAnUnsavedNumberGrowsTheListByOne) {
    save({formAccount("YJ1"), formAccount("YJ2")});
    auto reset = openReset();
    reset->mPassword()->setText(kNewSecret);
    reset->mConfirmPassword()->setText(kNewSecret);
    const BridgeValue ok = passportReply({{"isok", BridgeValue::ofInt(0)}});
    reset->finishLoadDataWithType(ResetPassword::kResetType, &ok);
    // No record of the number existed, so nothing is removed and two records become three.
    EXPECT_EQ((std::vector<std::string>{kRecoveryPhone, "YJ1", "YJ2"}), savedAccountNames());
    // Only the first record of the number goes; a later duplicate stays.
    save({formAccount(kRecoveryPhone), formAccount("YJ1"), formAccount(kRecoveryPhone)});
    auto again = openReset();
    again->mPassword()->setText(kNewSecret);
    again->mConfirmPassword()->setText(kNewSecret);
    again->finishLoadDataWithType(ResetPassword::kResetType, &ok);
    EXPECT_EQ((std::vector<std::string>{kRecoveryPhone, "YJ1", kRecoveryPhone}), savedAccountNames());
    // The names read the same before and after this reset, so the digest is what proves that the
    // head is the new record.
    EXPECT_EQ(kNewSecretDigest, SaveData::shareInstance()->getUserArray()[0]->mPwd());
}

TEST_F(RecoveryChainTest, LoginScreenOpensBothChildrenAndPassesFinishedFlowsUp) {
    // Keeps just the views, in call order, which is enough to show that both finished flows arrive
    // with their panel unchanged.
    struct LoginRecorder : NormalLoginDelegate {
        std::vector<ViewPtr> calls;
        void cancleNormalLogin(const ViewPtr& view) override { calls.push_back(view); }
    };
    auto opener = std::make_shared<LoginRecorder>();
    auto login = NormalLogin::create();
    login->setDelegate(opener);
    login->clickForgotPassword();
    auto find = std::dynamic_pointer_cast<FindPassword>(login->viewWithTag(NormalLogin::kFindPasswordTag));
    ASSERT_NE(nullptr, find);
    // Opening the child moves the keyboard from the login screen to it, so the count stays at one
    // here and again after going back.
    EXPECT_EQ(1u, keyboardObservers());
    MainLoop::main().advance(0.5);
    find->clickBack();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, login->viewWithTag(NormalLogin::kFindPasswordTag));
    EXPECT_EQ(1u, keyboardObservers());

    login->clickRegisterButton();
    auto reg = std::dynamic_pointer_cast<NormalRegister>(login->viewWithTag(NormalLogin::kNormalRegisterTag));
    ASSERT_NE(nullptr, reg);
    MainLoop::main().advance(0.5);
    Environment::shared().setScreenSize(Size(375, 667));
    // Only the login screen is told of the rotation; the register screen inside it must take the
    // new size as well.
    login->runOrientation(1, Size(375, 667));
    EXPECT_EQ(Rect(0, 0, 375, 667), reg->frame());
    auto panel = View::create(Rect(0, 0, 1, 1));
    login->cancleNormalRegister(panel);
    login->cancleFindPassword(panel);
    EXPECT_EQ((std::vector<ViewPtr>{panel, panel}), opener->calls);
}

// A whole recovery from the login screen: the first login screen then logs in with the
// new password's digest.
class ScriptedRecoveryTest : public FormScreenTest {
protected:
    // With "quick" the requests go to /quick/ paths, where the tests above expect /json/.
    ScriptedRecoveryTest() : FormScreenTest("quick") {}
};

TEST_F(ScriptedRecoveryTest, EndsInALoginWithTheNewDigest) {
    // The number starts in second place, so finding it at the head afterwards shows that the flow
    // moved it.
    save({formAccount("YJ1"), formAccount(kRecoveryPhone, 2)});
    auto first = FirstLogin::create();
    first->view();
    first->clickNewUserButton();  // a returning player: the account login screen
    auto login = std::dynamic_pointer_cast<NormalLogin>(first->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, login);
    login->clickForgotPassword();
    auto find = std::dynamic_pointer_cast<FindPassword>(login->viewWithTag(NormalLogin::kFindPasswordTag));
    ASSERT_NE(nullptr, find);
    singleField(find->mMainView())->insertText(kRecoveryPhone);
    find->clickconfirmButton();
    pollUntil([&]() { return find->viewWithTag(FindPassword::kPasswordVerifyTag) != nullptr; });
    auto verify = std::dynamic_pointer_cast<PasswordVerify>(find->viewWithTag(FindPassword::kPasswordVerifyTag));
    ASSERT_NE(nullptr, verify);
    singleField(verify->mMainView())->insertText("246810");
    verify->clickConfirmButton();
    pollUntil([&]() { return verify->viewWithTag(PasswordVerify::kResetPasswordTag) != nullptr; });
    auto reset = std::dynamic_pointer_cast<ResetPassword>(verify->viewWithTag(PasswordVerify::kResetPasswordTag));
    ASSERT_NE(nullptr, reset);
    reset->mPassword()->insertText(kNewSecret);
    reset->mConfirmPassword()->insertText(kNewSecret);
    reset->clickConfirmButton();
    // The test never asks for the login. The finished reset is passed up to the first login
    // screen, which logs in by itself, and the notice is its result.
    pollUntil([&]() { return !notices.empty(); });

    std::vector<std::string> lines;
    // The requests were left unread during the flow and are now taken in the order they were sent.
    for (int i = 0; i < 4; ++i) lines.push_back(nextRequest());
    // rfind with position 0 can match only at the start of the line, so a result of 0 means the
    // line begins with this path.
    EXPECT_EQ(0u, lines[0].rfind("REQ GET /quick/findpwdcode/", 0)) << lines[0];
    EXPECT_EQ(0u, lines[1].rfind("REQ GET /quick/regcodechk/", 0)) << lines[1];
    EXPECT_EQ(0u, lines[2].rfind("REQ GET /quick/findpwd/", 0)) << lines[2];
    EXPECT_EQ("REQ GET /quick/login/?acc=13912345678&pwd=" + kNewSecretDigest + "&appid=1001&sc=c7&pl=&imei=&imsi=", lines[3]);
    ASSERT_EQ(1u, notices.size());
    EXPECT_TRUE(notices[0].get("result")->boolean);
    // The login brought the nickname in place of "tmp".
    EXPECT_EQ("玩家", SaveData::shareInstance()->getUserArray().at(0)->mName());
    EXPECT_EQ((std::vector<std::string>{kRecoveryPhone, "YJ1"}), savedAccountNames());
}

}  // namespace
}  // namespace stage::account::test
