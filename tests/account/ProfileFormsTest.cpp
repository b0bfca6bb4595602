// The logged-in player's password and nickname changes: checks, requests, the saved head
// account and the reports to the settings panel.
#include "AccountKitFixture.h"
#include "ComPlatfrom/view/SetNewPwd.h"
#include "ComPlatfrom/view/SetNick.h"
#include "FormScreenFixture.h"

namespace stage::account::test {
namespace {

// The tests type the plain secrets and expect the digests, both in the request and in the saved
// account.
const char* const kOldSecret = "old789";
const char* const kOldSecretDigest = "D022819DF8D466DB577C8D04982492ED";
const char* const kFreshSecret = "new456";
const char* const kFreshSecretDigest = "8BEDE560A794B4C3E97C0881F05746E2";

class ProfileFormsTest : public FormScreenTest {
protected:
    // The login comes after the base set-up, and its uid and token are the ones that appear in the
    // expected requests.
    void SetUp() override {
        FormScreenTest::SetUp();
        logIn();
    }
    // The recorder is set as delegate on each form, so reports from several forms in one test add
    // up in the same counts.
    std::shared_ptr<SetNewPwd> openPasswordChange() {
        auto change = SetNewPwd::create();
        change->setDelegate(recorder);
        return change;
    }
    std::shared_ptr<SetNick> openNickChange() {
        auto nick = SetNick::create();
        nick->setDelegate(recorder);
        return nick;
    }
    static void typePasswords(const std::shared_ptr<SetNewPwd>& change, const std::string& old, const std::string& fresh,
                              const std::string& confirm) {
        change->mOldPassword()->setText(old);
        change->mNewPassword()->setText(fresh);
        change->mConfirmPassword()->setText(confirm);
    }
};

TEST_F(ProfileFormsTest, PasswordChangeIsCheckedBeforeSending) {
    // Each row breaks one rule: old password too short, old one empty, new one too short,
    // confirmation empty, and two valid passwords that differ in the last character.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {"old78", "new456", "new456", "密码应由6-12位字母或数字组成"},
        {"", "new456", "new456", "密码应由6-12位字母或数字组成"},
        {"old789", "new45", "new45", "密码应由6-12位字母或数字组成"},
        {"old789", "new456", "", "密码应由6-12位字母或数字组成"},
        {"old789", "new456", "new457", "两次设置的密码不相同"},
    };
    // One form serves all rows, so each refusal must also replace the tip of the row before.
    auto change = openPasswordChange();
    // Created before the first click, so that it would count a request started by any of the rows.
    const TransferCounter sent;
    for (const auto& [old, fresh, confirm, tip] : cases) {
        typePasswords(change, old, fresh, confirm);
        change->clickConfirmButton();
        EXPECT_EQ(tip, tipsIn(*change)) << old << "/" << fresh << "/" << confirm;
    }
    EXPECT_EQ(0u, sent.started());
    EXPECT_EQ(0u, recorder->reports());
}

TEST_F(ProfileFormsTest, PasswordChangeSendsUpwdAndChangesOnlyTheHeadsDigest) {
    // The second account is there to show that only the head is changed: its digest must still be
    // DYJ2 at the end.
    save({UserInfo::createInstance(2, std::string("13800000000"), std::string("Nick"), std::string(kOldSecretDigest)),
          formAccount("YJ2")});
    auto change = openPasswordChange();
    typePasswords(change, kOldSecret, kFreshSecret, kFreshSecret);
    change->clickConfirmButton();
    // An optional holding an empty string: the overlay is up but has no title.
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*change));
    EXPECT_EQ(std::string("REQ GET /json/upwd/?uid=9&pwd=") + kOldSecretDigest + "&newpwd=" + kFreshSecretDigest +
                  "&appid=1001&token=t",
              nextRequest());
    // The reply arrives while the loop is polled, so the saved accounts are read only after the
    // report has come in.
    pollUntil([&]() { return recorder->reports() > 0; });
    ASSERT_EQ(1u, recorder->flags.size());
    EXPECT_EQ("cancleSetNewPwd", recorder->flags[0].first);
    // The flag is true for a password change and false for a nickname change.
    EXPECT_TRUE(recorder->flags[0].second);
    const auto accounts = SaveData::shareInstance()->getUserArray();
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ("13800000000", accounts[0]->mAcc());
    EXPECT_EQ("Nick", accounts[0]->mName());
    EXPECT_EQ(2, accounts[0]->mType());
    EXPECT_EQ(kFreshSecretDigest, accounts[0]->mPwd());
    EXPECT_EQ("DYJ2", accounts[1]->mPwd());
    EXPECT_EQ("9", SaveLoginInfo::shareInstance()->mUid());

    // The same password again passes the screen: the server judges it.
    auto same = openPasswordChange();
    typePasswords(same, kOldSecret, kOldSecret, kOldSecret);
    same->clickConfirmButton();
    EXPECT_NE("", nextRequest());
    // Waits for the second report, so that the request is finished before the test ends.
    pollUntil([&]() { return recorder->reports() > 1; });
}

TEST_F(ProfileFormsTest, PasswordChangeWithNoSavedAccountStillReports) {
    save({});
    auto change = openPasswordChange();
    typePasswords(change, kOldSecret, kFreshSecret, kFreshSecret);
    const BridgeValue ok = passportReply({{"isok", BridgeValue::ofInt(0)}});
    // Hands the successful reply straight to the form without a request. With no head account to
    // update, the list must stay empty rather than gain an entry, and the report is still made.
    change->finishLoadDataWithType(SetNewPwd::kChangePasswordType, &ok);
    EXPECT_TRUE(SaveData::shareInstance()->getUserArray().empty());
    ASSERT_EQ(1u, recorder->flags.size());
    EXPECT_TRUE(recorder->flags[0].second);
}

TEST_F(ProfileFormsTest, NicknameStartsWithTheHeadsAndSendsUnick) {
    save({UserInfo::createInstance(1, std::string("YJ1"), std::string("旧名字"), std::string("DH")),
          formAccount("YJ2")});
    auto nick = openNickChange();
    const std::shared_ptr<TextField> field = singleField(nick->mMainView());
    EXPECT_EQ("旧名字", field->text());
    EXPECT_EQ("昵称", field->placeholder());
    EXPECT_EQ(KeyboardType::Default, field->keyboardType());
    const TransferCounter sent;
    // An empty text, one with a space and one with an exclamation mark; each is stopped before a
    // request starts.
    for (const char* refused : {"", "a b", "名字!"}) {
        field->setText(refused);
        nick->clickconfirmButton();
        EXPECT_EQ("昵称应由4-12位非特殊字符组成", tipsIn(*nick)) << refused;
    }
    EXPECT_EQ(0u, sent.started());
    field->setText("NewName1");
    nick->clickconfirmButton();
    EXPECT_EQ(std::optional<std::string>(""), overlayTitle(*nick));
    EXPECT_EQ("REQ GET /json/unick/?uid=9&nick=NewName1&appid=1001&token=t", nextRequest());
    pollUntil([&]() { return recorder->reports() > 0; });
    ASSERT_EQ(1u, recorder->flags.size());
    EXPECT_EQ("cancleSetNick", recorder->flags[0].first);
    EXPECT_FALSE(recorder->flags[0].second);
    const auto accounts = SaveData::shareInstance()->getUserArray();
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ("YJ1", accounts[0]->mAcc());
    // Only the name of the head changes; its account, type and digest are checked around this
    // line, and so is the name of the second account.
    EXPECT_EQ("NewName1", accounts[0]->mName());
    EXPECT_EQ(1, accounts[0]->mType());
    EXPECT_EQ("DH", accounts[0]->mPwd());
    EXPECT_EQ("name YJ2", accounts[1]->mName());

    // The unchanged nickname is sent all the same.
    auto again = openNickChange();
    again->clickconfirmButton();
    EXPECT_EQ("REQ GET /json/unick/?uid=9&nick=NewName1&appid=1001&token=t", nextRequest());
    pollUntil([&]() { return recorder->reports() > 1; });
}

TEST_F(ProfileFormsTest, NicknameWithNoSavedAccountStartsEmptyAndStillReports) {
    save({});
    auto nick = openNickChange();
    EXPECT_EQ("", singleField(nick->mMainView())->text());
    // Typed only to fill the field: the reply is passed in directly below, so the button and its
    // check play no part.
    singleField(nick->mMainView())->setText("Nobody1");
    const BridgeValue ok = passportReply({{"isok", BridgeValue::ofInt(0)}});
    nick->finishLoadDataWithType(SetNick::kChangeNickType, &ok);
    EXPECT_TRUE(SaveData::shareInstance()->getUserArray().empty());
    ASSERT_EQ(1u, recorder->flags.size());
    EXPECT_FALSE(recorder->flags[0].second);
}

}  // namespace
}  // namespace stage::account::test
