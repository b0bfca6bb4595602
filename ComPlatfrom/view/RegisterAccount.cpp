/*
 * Collects the nickname and new password and sends them as one of two requests, chosen by whether
 * a session is open. Typing in the nickname field passes changeAllowed before the edit and
 * textFieldDidChange after it, with mShouldEidt carried between them. The type given to
 * replySucceeded decides how the saved list changes, and the opener is told only after that list
 * is stored.
 */
#include "ComPlatfrom/view/RegisterAccount.h"

#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/load/PassportReply.h"

namespace stage::account {

std::shared_ptr<RegisterAccount> RegisterAccount::create(const std::string& account, const std::string& code) {
    std::shared_ptr<RegisterAccount> screen(new RegisterAccount(screenFrame(), account, code));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void RegisterAccount::build() {
    buildFrame(310, "基本设置");
    addFirstField("昵称", ReturnKeyType::Next, false);
    // The field belongs to this screen, so a strong pointer in its handler would keep the screen
    // alive through a cycle.
    std::weak_ptr<RegisterAccount> weak = selfAs<RegisterAccount>();
    firstField_->addEditingChangedTarget([weak](TextField& field) {
        if (std::shared_ptr<RegisterAccount> screen = weak.lock()) screen->textFieldDidChange(field);
    });
    addPasswordBox(119, "设置密码", "确认密码");
    addOkButton(25, action(&RegisterAccount::clickConfirmButton));
}

bool RegisterAccount::changeAllowed(TextField& field, TextRange range, const std::string& replacement) {
    // Raised for the password fields too, and even when the change is then refused.
    mShouldEidt = true;
    if (&field == firstField_.get()) return fitsNicknameWidth(field, range, replacement);
    return FormScreen::changeAllowed(field, range, replacement);
}

void RegisterAccount::textFieldDidChange(TextField& field) { limitNickname(field, mShouldEidt); }

void RegisterAccount::clickConfirmButton() {
    endEditing();
    const std::string& nick = firstField_->text();
    // Zero means the nickname is accepted; another value picks the tip to show.
    if (const int64_t tip = CommonFunc::checkUserName(nick)) {
        showInputTip(tip);
        return;
    }
    if (!newPasswordAccepted()) return;
    const std::string digest = CommonFunc::md5HexDigest(upperField_->text());
    // Binding sends no SMS code; registering adds it.
    if (VADedAdedivuz::sharedVADedAdedivuz()->getIsLogined())
        sendRequest(kBindType, "acc=" + account_ + "&nick=" + nick + "&pwd=" + digest, std::nullopt);
    else
        sendRequest(kRegisterType, "acc=" + account_ + "&nick=" + nick + "&pwd=" + digest + "&code=" + code_,
                    std::string("注册"));
}

std::string RegisterAccount::failureText(int64_t type) const { return type == kBindType ? "绑定失败" : "注册失败"; }

void RegisterAccount::replySucceeded(int64_t type, const BridgeValue& reply) {
    finished_ = true;
    // A bound account takes its record type from the reply's "itype"; a registered one is saved as
    // a phone account.
    const int64_t recordType = type == kBindType ? PassportReply::integerField(reply, "itype") : kPhoneAccountType;
    SaveData* saved = SaveData::shareInstance();
    std::vector<std::shared_ptr<UserInfo>> accounts = saved->getUserArray();
    // A binding replaces the logged-in account, which heads the list; an empty list has
    // nothing to replace.
    if (type == kBindType && !accounts.empty()) accounts.erase(accounts.begin());
    // With A and B saved, registering P gives P, A, B, while binding gives P, B.
    accounts.insert(accounts.begin(), UserInfo::createInstance(recordType, account_, firstField_->text(),
                                                               CommonFunc::md5HexDigest(upperField_->text())));
    saved->setUserArray(accounts);
    handOver(delegate_, [this](RegisterAccountDelegate& opener) { opener.cancleRegisterAccount(mainView_); });
}

bool RegisterAccount::reportBack() {
    return handOver(delegate_, [](RegisterAccountDelegate& opener) { opener.cancleRegisterAccount(nullptr); });
}

}  // namespace stage::account
