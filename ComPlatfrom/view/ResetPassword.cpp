/*
 * Checks the new password pair, sends its digest with the number and SMS code, and on success
 * rewrites the saved list before telling the opener. account_ and code_ come from the previous
 * screen and stay fixed, so the record saved is for the number the request named.
 */
#include "ComPlatfrom/view/ResetPassword.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"

#include <algorithm>

namespace stage::account {

std::shared_ptr<ResetPassword> ResetPassword::create(const std::string& account, const std::string& code) {
    std::shared_ptr<ResetPassword> screen(new ResetPassword(screenFrame(), account, code));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void ResetPassword::build() {
    buildFrame(260, "重置密码");
    addPasswordBox(59, "设置密码", "确认密码");
    addOkButton(25, action(&ResetPassword::clickConfirmButton));
}


void ResetPassword::clickConfirmButton() {
    endEditing();
    if (!newPasswordAccepted()) return;
    sendRequest(kResetType,
                "acc=" + account_ + "&newpwd=" + CommonFunc::md5HexDigest(upperField_->text()) + "&code=" + code_,
                std::nullopt);
}

void ResetPassword::replySucceeded(int64_t, const BridgeValue&) {
    finished_ = true;
    SaveData* saved = SaveData::shareInstance();
    std::vector<std::shared_ptr<UserInfo>> accounts = saved->getUserArray();
    const auto same = std::find_if(accounts.begin(), accounts.end(),
                                   [this](const std::shared_ptr<UserInfo>& a) { return a->mAcc() == account_; });
    // Without this the number would be listed twice: for number P, the list A, P, B becomes P, A,
    // B; a number not yet saved is just added.
    if (same != accounts.end()) accounts.erase(same);
    // "tmp" stands until the login that follows brings the nickname.
    accounts.insert(accounts.begin(), UserInfo::createInstance(kPhoneAccountType, account_, std::string("tmp"),
                                                               CommonFunc::md5HexDigest(upperField_->text())));
    saved->setUserArray(accounts);
    // Told last, so an opener that reads the saved list finds the new digest at its head.
    handOver(delegate_, [this](ResetPasswordDelegate& opener) { opener.cancleResetPassword(mainView_); });
}

bool ResetPassword::reportBack() {
    return handOver(delegate_, [](ResetPasswordDelegate& opener) { opener.cancleResetPassword(nullptr); });
}

}  // namespace stage::account
