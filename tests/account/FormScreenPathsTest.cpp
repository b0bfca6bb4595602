// The form screens as the personal centre and the settings panel open them by default,
// against the fake passport: binding a phone, changing the nickname, changing the password.
#include "ComPlatfrom/controller/PersonalCenter.h"
#include "ComPlatfrom/kit/TableView.h"
#include "ComPlatfrom/view/AccountVerify.h"
#include "ComPlatfrom/view/RegisterAccount.h"
#include "ComPlatfrom/view/SetView.h"
#include "FormScreenFixture.h"

namespace stage::account::test {
namespace {

const char* const kPathsPhone = "13800000000";
// Both the request and the saved account are compared with this uppercase hex digest; the password
// as typed is expected in neither.
const char* const kPathsOldSecretDigest = "E9127669AE41DA83E319FFEE3B3DE314";  // of "abc123"
const char* const kPathsFreshSecretDigest = "B9899D01A6617FDAF86017ADE1A9A031";  // of "xyz789"

// Puts a personal centre on top of a logged-in session. A test calls openCentre() first, then
// works the centre's buttons and looks up the screens they open by tag.
class FormScreenPathsTest : public FormScreenTest {
protected:
    void TearDown() override {
        // The fixture lets go of the centre before the base class runs the loop for its last
        // second and tears the rest down.
        centre.reset();
        FormScreenTest::TearDown();
    }
    void openCentre(const std::vector<std::shared_ptr<UserInfo>>& accounts) {
        // The session and the accounts have to be in place before create() and view(), because
        // what the centre shows depends on them: a YJ account of type 1 at the head gives the
        // temporary form, a phone account of type 2 the phone form.
        logIn();
        save(accounts);
        centre = PersonalCenter::create();
        centre->view();
    }
    // Null when no view carries the tag, which is how the tests prove that a screen has left the
    // tree.
    std::shared_ptr<View> tagged(int tag) const { return centre->view()->viewWithTag(tag); }
    std::string centreNick() const {
        return std::dynamic_pointer_cast<Label>(tagged(PersonalCenter::kNickTag))->text();
    }
    // The settings panel, slid in from the phone form.
    std::shared_ptr<SetView> openSettings() {
        // The loop gets 0.2 s after the click before the panel is looked up. The cast gives null
        // when no SetView is there, so callers assert on the result first.
        centre->clickAccountButton();
        MainLoop::main().advance(0.2);
        return std::dynamic_pointer_cast<SetView>(tagged(PersonalCenter::kSetViewTag));
    }
    // The nickname row's value: its last label (the first is the row's title).
    static std::string nickRowText(SetView& settings) {
        // Section 1 holds the nickname row and section 2 the password row; the tests below select
        // them by the same index paths.
        std::shared_ptr<View> cell = settings.tableView()->cellAt(IndexPath{1, 0});
        std::string text = "<no label>";
        // The conditional yields a vector of its own that lives for the whole loop, and an empty
        // one when the row has no cell. The loop doesn't stop at the first label, so a later one
        // overwrites it.
        for (const auto& sub : cell ? cell->subviews() : std::vector<std::shared_ptr<View>>{})
            if (auto label = std::dynamic_pointer_cast<Label>(sub)) text = label->text();
        return text;
    }

    std::shared_ptr<PersonalCenter> centre;
};

// Walks the whole binding chain. The verify screen opens inside the bind screen and the details
// screen inside the verify screen, so each lookup by tag starts from the screen before it.
TEST_F(FormScreenPathsTest, BindAPhoneFromThePersonalCentre) {
    openCentre({formAccount("YJ1")});
    ASSERT_TRUE(centre->mQuickAccount());
    centre->clickRegisterButton();
    auto bind = std::dynamic_pointer_cast<NormalRegister>(tagged(PersonalCenter::kNormalRegisterTag));
    ASSERT_NE(nullptr, bind);
    EXPECT_EQ("绑定", formTitle(bind->mMainView()));
    MainLoop::main().advance(0.5);

    // Backing out slides the screen away and leaves the temporary form.
    bind->clickBack();
    // 0.3 s is enough loop time for the slide, so the bind screen must be out of the tree by the
    // next check.
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kNormalRegisterTag));
    EXPECT_TRUE(centre->mQuickAccount());

    centre->clickRegisterButton();
    bind = std::dynamic_pointer_cast<NormalRegister>(tagged(PersonalCenter::kNormalRegisterTag));
    ASSERT_NE(nullptr, bind);
    MainLoop::main().advance(0.5);
    // insertText goes through the field's input limits, as typing does, so the 11-digit phone
    // number also has to pass them here.
    singleField(bind->mMainView())->insertText(kPathsPhone);
    bind->clickconfirmButton();
    EXPECT_EQ("REQ GET /json/regcode/?acc=13800000000&appid=1001", nextRequest());
    // The next screen opens only once the passport's reply has been handled, so the test waits for
    // its tag instead of advancing by a fixed time.
    pollUntil([&]() { return bind->viewWithTag(NormalRegister::kAccountVerifyTag) != nullptr; });
    auto verify = std::dynamic_pointer_cast<AccountVerify>(bind->viewWithTag(NormalRegister::kAccountVerifyTag));
    ASSERT_NE(nullptr, verify);
    singleField(verify->mMainView())->insertText("654321");
    verify->clickConfirmButton();
    EXPECT_EQ("REQ GET /json/regcodechk/?acc=13800000000&code=654321&appid=1001", nextRequest());
    pollUntil([&]() { return verify->viewWithTag(AccountVerify::kRegisterAccountTag) != nullptr; });
    auto details = std::dynamic_pointer_cast<RegisterAccount>(verify->viewWithTag(AccountVerify::kRegisterAccountTag));
    ASSERT_NE(nullptr, details);
    details->mUserame()->insertText("Player1");
    details->mPassword()->insertText("abc123");
    details->mConfirmPassword()->insertText("abc123");
    details->clickConfirmButton();
    // uid 9 and token t come from logIn(), the phone number from the first screen, and the
    // password goes out as its digest.
    EXPECT_EQ(std::string("REQ GET /json/bindtel/?uid=9&acc=13800000000&nick=Player1&pwd=") + kPathsOldSecretDigest +
                  "&appid=1001&token=t",
              nextRequest());
    // The reply to the bind request turns the temporary form into the phone form. The result is
    // asserted again below, so it isn't merely waited for.
    pollUntil([&]() { return !centre->mQuickAccount(); });

    // The phone form with the new head's nick; the whole stack leaves 0.2 s later.
    EXPECT_FALSE(centre->mQuickAccount());
    EXPECT_EQ("Player1", centreNick());
    EXPECT_EQ(Size(350, 175), tagged(PersonalCenter::kContainerTag)->bounds().size);
    // The head of the saved list is now the phone number instead of YJ1.
    EXPECT_EQ(kPathsPhone, savedAccountNames().at(0));
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kNormalRegisterTag));
    // Zero shows that none of the three stacked screens still listens for the keyboard.
    EXPECT_EQ(0u, keyboardObservers());
    EXPECT_TRUE(notices.empty());
}

TEST_F(FormScreenPathsTest, ChangeTheNicknameFromSettings) {
    openCentre({formAccount(kPathsPhone, 2), formAccount("YJ2")});
    std::shared_ptr<SetView> settings = openSettings();
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ("name 13800000000", nickRowText(*settings));

    // Going back changes nothing.
    const TransferCounter sent;
    settings->tableView()->selectRow(IndexPath{1, 0});
    auto nick = std::dynamic_pointer_cast<SetNick>(settings->viewWithTag(SetView::kSetNickTag));
    ASSERT_NE(nullptr, nick);
    MainLoop::main().advance(0.5);
    nick->clickBack();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, settings->viewWithTag(SetView::kSetNickTag));
    // Opening the screen and backing out must not start a transfer, even with the nickname already
    // filled in.
    EXPECT_EQ(0u, sent.started());

    settings->tableView()->selectRow(IndexPath{1, 0});
    nick = std::dynamic_pointer_cast<SetNick>(settings->viewWithTag(SetView::kSetNickTag));
    ASSERT_NE(nullptr, nick);
    MainLoop::main().advance(0.5);
    EXPECT_EQ("name 13800000000", singleField(nick->mMainView())->text());
    // setText replaces the filled-in nickname; inserted text would be added to it.
    singleField(nick->mMainView())->setText("NewName1");
    nick->clickconfirmButton();
    EXPECT_EQ("REQ GET /json/unick/?uid=9&nick=NewName1&appid=1001&token=t", nextRequest());
    // The row behind the form takes the new name when the reply arrives, before the form has been
    // given the time to slide away.
    pollUntil([&]() { return nickRowText(*settings) == "NewName1"; });
    EXPECT_EQ("NewName1", nickRowText(*settings));
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, settings->viewWithTag(SetView::kSetNickTag));
    EXPECT_EQ(0u, keyboardObservers());

    // Back in the personal centre the nick is the new one.
    settings->clickBack();
    MainLoop::main().advance(0.3);
    EXPECT_EQ("NewName1", centreNick());
    EXPECT_EQ("NewName1", SaveData::shareInstance()->getUserArray().at(0)->mName());
}

TEST_F(FormScreenPathsTest, ChangeThePasswordFromSettings) {
    auto head = formAccount(kPathsPhone, 2);
    // formAccount() would leave "D" plus the account as the password. The digest of abc123 makes
    // the stored password agree with the old one typed below, and it has to be set before
    // openCentre() saves the head.
    head->setMPwd(kPathsOldSecretDigest);
    openCentre({head, formAccount("YJ2")});
    std::shared_ptr<SetView> settings = openSettings();
    ASSERT_NE(nullptr, settings);
    settings->tableView()->selectRow(IndexPath{2, 0});
    auto change = std::dynamic_pointer_cast<SetNewPwd>(settings->viewWithTag(SetView::kSetNewPwdTag));
    ASSERT_NE(nullptr, change);
    MainLoop::main().advance(0.5);
    change->mOldPassword()->setText("abc123");
    change->mNewPassword()->setText("xyz789");
    change->mConfirmPassword()->setText("xyz789");
    change->clickConfirmButton();
    EXPECT_EQ(std::string("REQ GET /json/upwd/?uid=9&pwd=") + kPathsOldSecretDigest + "&newpwd=" +
                  kPathsFreshSecretDigest + "&appid=1001&token=t",
              nextRequest());
    pollUntil([&]() { return settings->viewWithTag(SetView::kSetNewPwdTag) == nullptr; });
    EXPECT_EQ(nullptr, settings->viewWithTag(SetView::kSetNewPwdTag));
    EXPECT_EQ(0u, keyboardObservers());
    const auto accounts = SaveData::shareInstance()->getUserArray();
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ(kPathsFreshSecretDigest, accounts[0]->mPwd());
    // The second account keeps the password formAccount() gave it, so only the head was rewritten.
    EXPECT_EQ("D" + std::string("YJ2"), accounts[1]->mPwd());
    // The panel is back where it was and still answers.
    EXPECT_EQ("name 13800000000", nickRowText(*settings));
    // Selecting the row again must open a second form, which shows that the first left nothing
    // behind to block it.
    settings->tableView()->selectRow(IndexPath{2, 0});
    EXPECT_NE(nullptr, settings->viewWithTag(SetView::kSetNewPwdTag));
}

}  // namespace
}  // namespace stage::account::test
