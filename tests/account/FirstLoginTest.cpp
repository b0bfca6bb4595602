// The first login screen: its two modes, the saved-account list, the one-tap flow against
// the fake passport, the login reply and the returns from the account login screen.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/load/LoadData.h"
#include "FakePassport.h"
#include "support/FileMode.h"

namespace stage::account::test {
namespace {

// Stands in for the owner of the screen. Each close is noted with the virtual time at which it
// came, so the number of entries is the number of closes.
struct CountingFirstLoginDelegate : FirstLoginDelegate {
    std::vector<double> calls;
    void closeFirstLogin() override { calls.push_back(MainLoop::main().now()); }
};

// Derives the name and the last field from the account, so entries never share a text and a mix-up
// between accounts shows: "A" gives "name A" and "DA".
std::shared_ptr<UserInfo> savedAccount(const std::string& acc, int64_t type = 1) {
    return UserInfo::createInstance(type, acc, "name " + acc, "D" + acc);
}

class FirstLoginTest : public PassportScreenTest {
protected:
    FirstLoginTest() : PassportScreenTest("quick") {}
    // Alerts go first, then the screen, while the session and the notification centre that the
    // base class clears are still in place.
    void TearDown() override {
        Alert::dismissAll();
        screen.reset();
        PassportScreenTest::TearDown();
    }
    // The list is stored before the screen is made, because the screen takes its mode from it.
    // Calling view() builds the views that the helpers below look up by tag. A second call
    // replaces the screen of the first. A failed ASSERT leaves just this helper, not the test that
    // called it.
    void open(const std::vector<std::shared_ptr<UserInfo>>& accounts) {
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray(accounts));
        screen = FirstLogin::create();
        screen->setDelegate(delegate);
        screen->view();
    }
    // Reads the stored list rather than the screen's own copy, so a change that was shown but not
    // saved is noticed.
    std::vector<std::string> savedNames() {
        std::vector<std::string> names;
        for (const auto& account : SaveData::shareInstance()->getUserArray()) names.push_back(account->mAcc());
        return names;
    }
    // Needs an opened screen: the cast result is used unchecked, so a missing label would crash
    // instead of failing a check.
    std::string boxAccount() {
        return std::dynamic_pointer_cast<Label>(screen->view()->viewWithTag(FirstLogin::kAccountLabelTag))->text();
    }
    std::string leftImage() {
        return std::dynamic_pointer_cast<Button>(screen->view()->viewWithTag(FirstLogin::kLeftButtonTag))->imageName();
    }
    // Both conditions must hold. A screen with both panels showing, or neither, counts as not
    // being in this mode.
    bool newPlayerMode() {
        return !screen->view()->viewWithTag(FirstLogin::kCaptionPanelTag)->isHidden() &&
               screen->view()->viewWithTag(FirstLogin::kAccountBoxTag)->isHidden();
    }

    std::shared_ptr<FirstLogin> screen;
    std::shared_ptr<CountingFirstLoginDelegate> delegate = std::make_shared<CountingFirstLoginDelegate>();
};

TEST_F(FirstLoginTest, ModesFollowTheSavedList) {
    open({});
    EXPECT_TRUE(newPlayerMode());
    EXPECT_EQ("yjquickregister.png", leftImage());
    // With nothing saved there is nothing to unfold, so the call leaves no list behind.
    screen->expandUserList();
    EXPECT_EQ(nullptr, screen->mExpandView());
    // The panel starts at scale 0 and stays invisible until viewDidAppear() pops it up. After 0.3
    // s it stands at the screen's own coefficient, not at a fixed 1.
    EXPECT_EQ(Transform::scale(0, 0).a, screen->container()->transform().a);
    screen->viewDidAppear();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(0.5, screen->mBgView()->alpha());
    EXPECT_EQ(CommonFunc::getAdaptCoefficient(), screen->container()->transform().a);

    open({savedAccount("13800000000", 2), savedAccount("YJ1")});
    EXPECT_FALSE(newPlayerMode());
    EXPECT_EQ("yjotheraccount.png", leftImage());
    // The box shows the first saved account, and its icon follows that account's type, here 2.
    EXPECT_EQ("13800000000", boxAccount());
    EXPECT_EQ("yjtype2.png",
              std::dynamic_pointer_cast<ImageView>(screen->view()->viewWithTag(FirstLogin::kTypeIconTag))->imageName());
}

TEST_F(FirstLoginTest, ListIsOneOrTwoRowsHighAndBouncesOnlyWithMore) {
    // Count, expected height, bounce. A row is 45 high and the list stops growing at two rows: one
    // account gives 45, two give 90, and five still give 90 and scroll. Bounce starts with the
    // second account, although two rows fit.
    const std::vector<std::tuple<size_t, double, bool>> cases = {{1, 45, false}, {2, 90, true}, {5, 90, true}};
    for (const auto& [count, height, bounces] : cases) {
        std::vector<std::shared_ptr<UserInfo>> accounts;
        for (size_t i = 0; i < count; ++i) accounts.push_back(savedAccount("YJ" + std::to_string(i)));
        open(accounts);
        screen->expandUserList();
        ASSERT_NE(nullptr, screen->mExpandView()) << count;
        EXPECT_EQ(height, screen->mExpandView()->frame().size.height) << count;
        EXPECT_EQ(bounces, screen->mExpandView()->bounces()) << count;
        // Each account is a section of its own with a single row, so an account's place in the
        // list is the section of its IndexPath.
        EXPECT_EQ(static_cast<int>(count), screen->mExpandView()->numberOfSections()) << count;
        const Rect box = screen->view()->viewWithTag(FirstLogin::kAccountBoxTag)->frame();
        // The list hangs directly from the lower edge of the account box.
        EXPECT_EQ(box.maxY(), screen->mExpandView()->frame().minY());
        // The same call folds an open list again.
        screen->expandUserList();
        EXPECT_EQ(nullptr, screen->mExpandView()) << count;
    }
}

TEST_F(FirstLoginTest, ChoosingMovesTheAccountFirstAndDeletingEmptiesToNewPlayerMode) {
    open({savedAccount("A"), savedAccount("B"), savedAccount("C"), savedAccount("D")});
    screen->expandUserList();
    // Section 2 is the third account, C. It moves to the front, the others keep their order, and
    // the list folds.
    screen->mExpandView()->selectRow(IndexPath{2, 0});
    EXPECT_EQ(nullptr, screen->mExpandView());
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B", "D"}), savedNames());
    EXPECT_EQ("C", boxAccount());

    screen->expandUserList();
    // Each row's delete button carries its section.
    auto remove = std::dynamic_pointer_cast<Button>(
        screen->mExpandView()->cellAt(IndexPath{1, 0})->viewWithTag(FirstLogin::kDeleteButtonTag + 1));
    ASSERT_NE(nullptr, remove);
    // Fires the button's action as a tap would. Section 1 holds A now, because C has moved ahead
    // of it.
    remove->sendActions();
    EXPECT_EQ((std::vector<std::string>{"C", "B", "D"}), savedNames());
    // Deleting removes the stored credential together with the list entry.
    EXPECT_EQ(std::nullopt, SaveData::shareInstance()->credential("A"));
    // The tag minus kDeleteButtonTag is the section, here 0, so C goes. It was the account in the
    // box, and the next one, B, takes its place.
    screen->clickDelete(FirstLogin::kDeleteButtonTag);
    EXPECT_EQ("B", boxAccount());
    // Of B and D the second goes. The list stays open but is laid out again for one row: 45 high
    // and without bounce.
    screen->clickDelete(FirstLogin::kDeleteButtonTag + 1);
    ASSERT_NE(nullptr, screen->mExpandView());
    EXPECT_EQ(45, screen->mExpandView()->frame().size.height);
    EXPECT_FALSE(screen->mExpandView()->bounces());
    // With the last account gone the list folds, and the screen changes to the new player's panel
    // without being opened again.
    screen->clickDelete(FirstLogin::kDeleteButtonTag);
    EXPECT_EQ(nullptr, screen->mExpandView());
    EXPECT_TRUE(newPlayerMode());
    EXPECT_EQ("yjquickregister.png", leftImage());
    EXPECT_TRUE(savedNames().empty());
    for (const char* name : {"A", "B", "C", "D"}) EXPECT_EQ(std::nullopt, SaveData::shareInstance()->credential(name));
}

// A fresh install: one tap makes a temporary account, stored before the alert; the alert's
// button logs in with it and the game hears exactly the four keys.
TEST_F(FirstLoginTest, OneTapFlowStoresTheAccountThenLogsIn) {
    open({});
    screen->clickNewUserButton();
    // rfind with position 0 gives 0 only when the line starts with the text. The comparison ends
    // at "sign=", so the signature's value is left to the fake passport. Empty device fields are
    // still sent under their names.
    EXPECT_EQ(0u, server.readLine().rfind("REQ GET /quick/regquick/?appid=1001&sc=c7&pl=&imei=&imsi=&sign=", 0));
    pollUntil([]() { return !Alert::visibleAlerts().empty(); });
    ASSERT_EQ(1u, Alert::visibleAlerts().size());
    std::shared_ptr<Alert> alert = Alert::visibleAlerts()[0];
    EXPECT_EQ(FirstLogin::kTemporaryAccountAlertTag, alert->tag());
    EXPECT_EQ("以临时账号开始游戏", alert->title());
    EXPECT_EQ("临时账号可以升级为正式账号，建议尽快升级，你的临时账号资料会存入手机相册，方便您找回", alert->message());
    EXPECT_EQ(std::vector<std::string>{"确定"}, alert->buttonTitles());
    const std::string digest = CommonFunc::md5HexDigest("pw123456");
    // What is stored is the upper-case MD5 of the password from the reply, not the password
    // itself. It is there before the alert has been answered, so the account is kept even if the
    // player stops here.
    EXPECT_EQ(std::optional<std::string>(digest), SaveData::shareInstance()->credential("YJ10000001"));
    ASSERT_EQ(1u, screen->mUserList().size());
    EXPECT_EQ("玩家", screen->mUserList()[0]->mName());
    EXPECT_EQ(1, screen->mUserList()[0]->mType());
    EXPECT_EQ("YJ10000001", boxAccount());
    // The plain password is held only while the alert is open; the answer to the alert clears it.
    EXPECT_EQ("pw123456", screen->mSavePwd());

    alert->clickButton(0);
    EXPECT_EQ("", screen->mSavePwd());
    const std::string line = server.readLine();
    // The login sends the stored digest as pwd, so the two must be formed in the same way.
    EXPECT_EQ(0u, line.rfind("REQ GET /quick/login/?acc=YJ10000001&pwd=" + digest + "&appid=1001", 0)) << line;
    pollUntil([this]() { return !notices.empty(); });
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(4u, notices[0].entries.size());
    EXPECT_EQ("9", notices[0].textOf("uid"));
    EXPECT_EQ("t", notices[0].textOf("token"));
    // At most five rounds of 0.2 s, so the screen has to close within one virtual second of the
    // notice.
    pollUntil([this]() { return !delegate->calls.empty(); }, 5);
    EXPECT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(SaveData::shareInstance()->getIsLogout());

    // The card: opaque, two pixels per point, the backdrop's colour at the edges, private.
    const std::string card = FirstLogin::cardPath("YJ10000001");
    // Waits for the file instead of expecting it straight after the login, as the two need not
    // finish together.
    pollUntil([&card]() { return !stage::test::readFile(card).empty(); });
    std::shared_ptr<Bitmap> image = Bitmap::fromData(stage::test::readFile(card));
    ASSERT_NE(nullptr, image);
    // The screen is 667 x 375 points: 667 * 2 = 1334 and 375 * 2 = 750.
    EXPECT_EQ(1334, image->pixelWidth());
    EXPECT_EQ(750, image->pixelHeight());
    EXPECT_EQ(image->pixel(0, 0), image->pixel(1333, 749));
    const uint32_t corner = image->pixel(0, 0);
    // Takes the pixel apart from its highest byte down; alpha is the lowest, and 255 means opaque.
    EXPECT_EQ(std::vector<int>({36, 39, 41, 255}),
              std::vector<int>({int(corner >> 24), int((corner >> 16) & 255), int((corner >> 8) & 255), int(corner & 255)}));
    EXPECT_EQ(0600, stage::test::modeOf(card));
    EXPECT_TRUE(Alert::visibleAlerts().empty());
}

// A card that cannot be written is told with its alert; the login goes on.
TEST_F(FirstLoginTest, UnwritableAlbumShowsTheSaveAlert) {
    // /proc takes no new folder, even from a privileged user, so writing the card fails on any
    // Linux account.
    Environment::shared().setAlbumPath("/proc/no-album/");
    open({});
    screen->clickNewUserButton();
    pollUntil([]() { return !Alert::visibleAlerts().empty(); });
    ASSERT_EQ(1u, Alert::visibleAlerts().size());
    Alert::visibleAlerts()[0]->clickButton(0);
    // The click has already closed the first alert, so the next one to appear is the one about the
    // card.
    pollUntil([]() { return !Alert::visibleAlerts().empty(); });
    ASSERT_EQ(1u, Alert::visibleAlerts().size());
    EXPECT_EQ("保存图片", Alert::visibleAlerts()[0]->title());
    EXPECT_EQ("临时账号保存到相册失败\n建议尽快绑定手机升级为正式账号", Alert::visibleAlerts()[0]->message());
    // The second alert is still open here: the login does not wait for the player to dismiss it.
    // Four entries mark a successful login.
    pollUntil([this]() { return !notices.empty(); });
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(4u, notices[0].entries.size());
}

TEST_F(FirstLoginTest, OneTapReplyWithoutAnAccountSavesNothing) {
    open({});
    // The optional tells no reply at all, passed on as a null pointer, from an empty dictionary.
    // The last two rows report success with isok 0 but lack the account or have an empty password,
    // so isok alone must not be enough to save anything.
    const std::vector<std::pair<std::optional<BridgeValue>, std::string>> cases = {
        {std::nullopt, "一键注册失败"},
        {BridgeValue::dictionary(), "一键注册失败"},
        {passportReply({{"isok", BridgeValue::ofInt(0)}, {"pwd", BridgeValue::ofString("p")}}), "一键注册失败"},
        {passportReply({{"isok", BridgeValue::ofInt(0)}, {"acc", BridgeValue::ofString("YJ1")},
                        {"pwd", BridgeValue::ofString("")}}),
         "一键注册失败"},
    };
    for (const auto& [reply, tip] : cases) {
        // Hands the reply straight to the handler that a finished request would call, so no
        // transfer is needed.
        screen->finishLoadDataWithType(FirstLogin::kQuickRegisterType, reply ? &*reply : nullptr);
        std::shared_ptr<View> tips = screen->mMainView()->viewWithTag(CommonFunc::kTipsViewTag);
        EXPECT_NE(nullptr, tips);
        EXPECT_TRUE(savedNames().empty());
        EXPECT_TRUE(Alert::visibleAlerts().empty());
        EXPECT_EQ("", screen->mSavePwd());
    }
}

TEST_F(FirstLoginTest, LoginReplyRenamesTheFirstAccountOrTellsTheFailure) {
    open({savedAccount("A"), savedAccount("B")});
    // A missing reply still tells the game, with a notice of one entry, and leaves the screen open
    // for another try.
    screen->finishLoadDataWithType(FirstLogin::kLoginType, nullptr);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(1u, notices[0].entries.size());
    EXPECT_TRUE(delegate->calls.empty());
    const BridgeValue success = passportReply({{"isok", BridgeValue::ofInt(0)}, {"uid", BridgeValue::ofString("5")},
                                               {"Token", BridgeValue::ofString("tk")},
                                               {"nick", BridgeValue::ofString("新名字")}});
    screen->finishLoadDataWithType(FirstLogin::kLoginType, &success);
    // The nick goes to the first account, the one that logged in. B is untouched and the order
    // stays.
    EXPECT_EQ("新名字", SaveData::shareInstance()->getUserArray().at(0)->mName());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), savedNames());
    ASSERT_EQ(2u, notices.size());
    // The reply spells the key "Token", while the game receives it as "token".
    EXPECT_EQ("tk", notices[1].textOf("token"));
    // The owner is told after the closing animation; by then the panel has shrunk to scale 0.
    MainLoop::main().advance(0.3);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(0.0, screen->mMainView()->transform().a);
}

TEST_F(FirstLoginTest, ReturnsFromTheAccountLoginScreen) {
    // Made before the screen opens, so a request sent while opening would be counted too.
    const TransferCounter sent;
    open({savedAccount("A")});
    screen->clickNewUserButton();  // returning-player mode: the account login screen
    auto normal = std::dynamic_pointer_cast<NormalLogin>(screen->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, normal);
    MainLoop::main().advance(1);
    normal->clickBack();
    // Going back is animated, and the login view leaves the tree only once the clock has moved.
    // The first screen stays open, so its owner hears nothing.
    MainLoop::main().advance(1);
    EXPECT_EQ(nullptr, screen->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    EXPECT_TRUE(delegate->calls.empty());

    // Its own login succeeded: this screen only closes.
    screen->clickNewUserButton();
    normal = std::dynamic_pointer_cast<NormalLogin>(screen->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, normal);
    // Called as the account login screen would after its own success. That screen has already
    // dealt with the login, so this one must close without sending a request of its own.
    screen->cancleNormalLogin(normal->mMainView());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(0u, sent.started());
}

// Turning re-centres the panel and the account login screen and stretches the dimmed
// backdrop; whether it turns at all is the game's switch.
TEST_F(FirstLoginTest, TurningRecentresThePanels) {
    open({savedAccount("A1")});
    screen->clickNewUserButton();
    auto normal = std::dynamic_pointer_cast<NormalLogin>(screen->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, normal);
    MainLoop::main().advance(1);
    // The new size has to be set before the turn is announced, as the panels are centred by it:
    // 375 / 2 = 187.5 and 667 / 2 = 333.5.
    Environment::shared().setScreenSize(Size(375, 667));
    screen->willRotateToInterfaceOrientation(1, 0.3);
    MainLoop::main().advance(0.3);
    // Reads the presented centre, which arrives at the target only when the 0.3 s of the turn have
    // passed.
    EXPECT_EQ(Point(187.5, 333.5), screen->container()->presented().center);
    EXPECT_EQ(Point(187.5, 333.5), normal->presented().center);
    // The backdrop is stretched rather than moved; at its old size of 667 x 375 it would leave the
    // lower part of the upright screen undimmed.
    EXPECT_EQ(Rect(0, 0, 375, 667), screen->mBgView()->frame());
    SaveLoginInfo::shareInstance()->setAutoRotate(false);
    EXPECT_FALSE(screen->shouldAutorotate());
    SaveLoginInfo::shareInstance()->setAutoRotate(true);
    EXPECT_TRUE(screen->shouldAutorotate());
    SaveLoginInfo::shareInstance()->setOrientation(3);
    // The orientation set in the session is handed on as it is.
    EXPECT_EQ(3, screen->preferredInterfaceOrientationForPresentation());
}

}  // namespace
}  // namespace stage::account::test
