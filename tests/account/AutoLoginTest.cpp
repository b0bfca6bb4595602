// The silent login: its layout, the minimum time and the reply deciding together when it
// closes, the switch button, and the request it sends to the fake passport.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/AutoLogin.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Spinner.h"
#include "ComPlatfrom/load/LoadData.h"
#include "FakePassport.h"

namespace stage::account::test {
namespace {

// Drives the silent login screen on a virtual clock, so closing times can be checked exactly.
// SetUp saves one account and builds the screen, appear() plays the fade-in, and until() moves to
// a chosen second. Most cases hand a reply straight to finishLoadDataWithType while the request
// stays on hold; the last one lets the request reach the fake server instead. The outcome is read
// from the recording delegate, the SaveLoginInfo session and the logout flag in SaveData.
const char* const kAutoDigest = "E10ADC3949BA59ABBE56E057F20F883E";

// Keeps the clock time next to each outcome, so a case can check how often the screen closed, with
// what result and when.
struct RecordingAutoLoginDelegate : AutoLoginDelegate {
    std::vector<std::pair<bool, double>> calls;
    void closeAutoLogin(bool loggedIn) override { calls.emplace_back(loggedIn, MainLoop::main().now()); }
};

// A request that never answers unless a case says otherwise.
class AutoLoginTest : public PassportScreenTest {
protected:
    AutoLoginTest() : PassportScreenTest("hold") {}
    void SetUp() override {
        PassportScreenTest::SetUp();
        // Must precede the request, which logs in with the first saved account. If saving fails,
        // the assertion ends SetUp and the case body does not run.
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray(
            {UserInfo::createInstance(1, std::string("YJ12345678"), std::string("Nick"), std::string(kAutoDigest))}));
        screen = AutoLogin::create();
        screen->setDelegate(delegate);
        screen->view();
    }
    void TearDown() override {
        // The screen goes before the base fixture is taken down, so it does not outlive what the
        // fixture set up for it.
        screen.reset();
        PassportScreenTest::TearDown();
    }
    // Shown by the platform: the fade-in starts.
    void appear() {
        screen->viewDidAppear();
        MainLoop::main().advance(0.3);
    }
    // Moves the virtual clock to `at` seconds.
    static void until(double at) { MainLoop::main().advance(at - MainLoop::main().now()); }

    std::shared_ptr<AutoLogin> screen;
    std::shared_ptr<RecordingAutoLoginDelegate> delegate = std::make_shared<RecordingAutoLoginDelegate>();
};

TEST_F(AutoLoginTest, LayoutIsADarkBoxWithSpinnerAndSwitchOverADimmedScreen) {
    std::shared_ptr<View> root = screen->view();
    // Transparent until viewDidAppear; appear() then runs the whole 0.3 s fade, which is why the
    // last check expects full alpha.
    EXPECT_EQ(0.0, root->alpha());
    std::shared_ptr<View> dim = root->viewWithTag(AutoLogin::kDimViewTag);
    ASSERT_NE(nullptr, dim);
    EXPECT_EQ(Rect(0, 0, 667, 375), dim->frame());
    EXPECT_EQ(0.5, dim->alpha());
    std::shared_ptr<View> box = root->viewWithTag(AutoLogin::kBoxTag);
    ASSERT_NE(nullptr, box);
    // Centred on the 667 x 375 screen: (667 - 160) / 2 = 253.5 and (375 - 160) / 2 = 107.5.
    EXPECT_EQ(Rect(253.5, 107.5, 160, 160), box->frame());
    EXPECT_EQ(10.0, box->cornerRadius());
    ASSERT_EQ(2u, box->subviews().size());
    auto spinner = std::dynamic_pointer_cast<Spinner>(box->subviews()[0]);
    ASSERT_NE(nullptr, spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(Point(80, 45), spinner->center());
    auto button = std::dynamic_pointer_cast<Button>(box->subviews()[1]);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("yjswtichaccount.png", button->imageName());
    // The button's lower edge sits 20 points above the box's. A button 30 high would have its
    // centre at 125 and its edge at 140 of 160. The height is read from the button, so the check
    // does not depend on its size.
    EXPECT_EQ(160 - button->bounds().size.height / 2 - 20, button->center().y);
    appear();
    EXPECT_EQ(1.0, root->alpha());
}

// When the delegate hears the outcome: the later of the reply and 2.0 s after the fade-in,
// then a 0.3 s fade-out.
struct AutoLoginTimingCase {
    // Becomes the suffix of the generated test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Clock time of the reply. It may not lie before 0.3, where appear() has already taken the
    // clock.
    double replyAt;
    BridgeValue reply;
    bool loggedIn;
    // The later of replyAt and 0.3 + 2.0, plus the 0.3 fade-out: a reply at 0.8 gives 2.3 + 0.3 =
    // 2.6, one at 5.3 gives 5.6.
    double toldAt;
};

class AutoLoginTimingTest : public AutoLoginTest, public ::testing::WithParamInterface<AutoLoginTimingCase> {};

TEST_P(AutoLoginTimingTest, ClosesAtTheLaterOfReplyAndMinimumTime) {
    const AutoLoginTimingCase& c = GetParam();
    appear();
    until(c.replyAt);
    // The reply bypasses the network, so it arrives at exactly replyAt.
    screen->finishLoadDataWithType(AutoLogin::kLoginType, &c.reply);
    // The session is settled as soon as the reply is handled, not when the screen closes: with a
    // reply at 0.8 the user is logged in 1.8 s before the delegate hears of it.
    EXPECT_EQ(c.loggedIn, SaveLoginInfo::shareInstance()->mIsLogined());
    EXPECT_EQ(c.loggedIn ? "9" : "", SaveLoginInfo::shareInstance()->mUid());
    until(c.toldAt - 0.01);
    EXPECT_TRUE(delegate->calls.empty());
    // Runs well past the point where an unanswered request gives up, so a second close would show
    // up in the count.
    MainLoop::main().advance(30);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(c.loggedIn, delegate->calls[0].first);
    EXPECT_NEAR(c.toldAt, delegate->calls[0].second, 1e-6);
    // A refused login is not a logout: the flag stays clear and the saved account is kept for the
    // next attempt.
    EXPECT_FALSE(SaveData::shareInstance()->getIsLogout());
    EXPECT_EQ(1u, SaveData::shareInstance()->getUserArray().size());
}

// The two successes swap the types of isok and uid between number and string, and both must record
// the uid "9". Failures wait for the minimum time just as an early success does.
INSTANTIATE_TEST_SUITE_P(
    Replies, AutoLoginTimingTest,
    ::testing::Values(
        AutoLoginTimingCase{"EarlySuccess", 0.8,
                            passportReply({{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofString("9")},
                                            {"Token", BridgeValue::ofString("t")}}),
                            true, 2.6},
        AutoLoginTimingCase{"LateSuccess", 5.3,
                            passportReply({{"isok", BridgeValue::ofString("0")}, {"uid", BridgeValue::ofInt(9)},
                                            {"Token", BridgeValue::ofString("t")}}),
                            true, 5.6},
        AutoLoginTimingCase{"Refused", 0.8, passportReply({{"isok", BridgeValue::ofInt(106)}}), false, 2.6},
        // A reply without a user id or token logs nobody in.
        AutoLoginTimingCase{"NoUid", 0.8,
                            passportReply({{"isok", BridgeValue::ofInt(0)}, {"Token", BridgeValue::ofString("t")}}),
                            false, 2.6},
        AutoLoginTimingCase{"EmptyToken", 0.8,
                            passportReply({{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofString("9")},
                                            {"Token", BridgeValue::ofString("")}}),
                            false, 2.6},
        AutoLoginTimingCase{"Empty", 0.8, BridgeValue::dictionary(), false, 2.6}),
    [](const ::testing::TestParamInfo<AutoLoginTimingCase>& info) { return std::string(info.param.name); });

TEST_F(AutoLoginTest, NoReplyClosesWhenTheRequestGivesUp) {
    appear();
    // The clock stands at 20.4 here, just short of the give-up at 20.5. The further second covers
    // both that and the fade.
    MainLoop::main().advance(20.1);
    EXPECT_TRUE(delegate->calls.empty());
    MainLoop::main().advance(1);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(delegate->calls[0].first);
    // Given up at the 102nd poll after the request (0.3 + 20.2), then the fade.
    EXPECT_NEAR(20.8, delegate->calls[0].second, 1e-6);
}

TEST_F(AutoLoginTest, SwitchClosesAtOnceAndALaterReplyRecordsNothing) {
    appear();
    until(1.3);
    // A press does not wait for the minimum time: the fade starts at 1.3 and the delegate is told
    // at 1.6. The logout flag is set at once, before the fade ends.
    screen->clickSwitchAccount();
    EXPECT_TRUE(SaveData::shareInstance()->getIsLogout());
    const BridgeValue success = passportReply(
        {{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofString("9")}, {"Token", BridgeValue::ofString("t")}});
    // Inside the fade from 1.3 to 1.6. Neither the successful reply nor the second press may
    // change the outcome or add another call.
    until(1.4);
    screen->finishLoadDataWithType(AutoLogin::kLoginType, &success);
    screen->clickSwitchAccount();
    MainLoop::main().advance(30);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(delegate->calls[0].first);
    EXPECT_NEAR(1.6, delegate->calls[0].second, 1e-6);
    EXPECT_FALSE(SaveLoginInfo::shareInstance()->mIsLogined());
    EXPECT_EQ("", SaveLoginInfo::shareInstance()->mUid());
}

TEST_F(AutoLoginTest, SwitchDuringTheClosingFadeChangesNothing) {
    appear();
    const BridgeValue success = passportReply(
        {{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofString("9")}, {"Token", BridgeValue::ofString("t")}});
    // The reply comes at 0.3, so the minimum time alone decides when closing starts.
    screen->finishLoadDataWithType(AutoLogin::kLoginType, &success);
    until(2.4);  // closing since 2.3
    screen->clickSwitchAccount();
    MainLoop::main().advance(30);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_TRUE(delegate->calls[0].first);
    EXPECT_NEAR(2.6, delegate->calls[0].second, 1e-6);
    // The press came after the outcome was fixed, so unlike a press while waiting it leaves the
    // logout flag clear.
    EXPECT_FALSE(SaveData::shareInstance()->getIsLogout());
}

// End to end: the first saved account's stored digest goes out, never a plain password,
// and the passport's reply becomes the session.
TEST_F(AutoLoginTest, SendsTheStoredDigestAndRecordsTheSession) {
    // Has to come before appear(), which starts the request. The path expected below begins with
    // this /json/ prefix.
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/json/"));
    appear();
    const std::string line = server.readLine();
    // Finding the text at position 0 makes this a prefix check. It stops at "sign=", so the
    // signature's value is not compared.
    EXPECT_EQ(0u, line.rfind("REQ GET /json/login/?acc=YJ12345678&pwd=" + std::string(kAutoDigest) +
                                 "&appid=1001&sc=c7&pl=&imei=&imsi=&sign=", 0))
        << line;
    EXPECT_EQ(" 0 ok", line.substr(line.size() - 5));
    // The reply travels through the fake server, so the case waits for the delegate instead of
    // advancing to a set time.
    pollUntil([this]() { return !delegate->calls.empty(); });
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_TRUE(delegate->calls[0].first);
    EXPECT_EQ("9", SaveLoginInfo::shareInstance()->mUid());
    EXPECT_EQ("t", SaveLoginInfo::shareInstance()->mToken());
    EXPECT_TRUE(SaveLoginInfo::shareInstance()->mIsLogined());
}

}  // namespace
}  // namespace stage::account::test
