/*
 * Changes the password of the logged-in account: the old one and the new pair are checked here,
 * their digests are sent, and on success the saved account is updated before the opener is told.
 */
#include "ComPlatfrom/view/SetNewPwd.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"

namespace stage::account {

std::shared_ptr<SetNewPwd> SetNewPwd::create() {
    std::shared_ptr<SetNewPwd> screen(new SetNewPwd(screenFrame()));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void SetNewPwd::build() {
    buildFrame(310, "修改密码");
    setUnitLimit(*addFirstField("旧密码", ReturnKeyType::Next, true), kPasswordLimit);
    addPasswordBox(119, "新密码", "确认密码");
    addOkButton(25, action(&SetNewPwd::clickConfirmButton));
}


void SetNewPwd::clickConfirmButton() {
    endEditing();
    // The old password is checked before the new pair, so its tip shows first and nothing is sent.
    if (const int64_t tip = CommonFunc::checkPassword(firstField_->text())) {
        showInputTip(tip);
        return;
    }
    if (!newPasswordAccepted()) return;
    // Only digests go into the request, and no account name with them.
    sendRequest(kChangePasswordType,
                "pwd=" + CommonFunc::md5HexDigest(firstField_->text()) +
                    "&newpwd=" + CommonFunc::md5HexDigest(upperField_->text()),
                std::nullopt);
}

void SetNewPwd::replySucceeded(int64_t, const BridgeValue&) {
    finished_ = true;
    SaveData* saved = SaveData::shareInstance();
    std::vector<std::shared_ptr<UserInfo>> accounts = saved->getUserArray();
    // The head is the logged-in account; with no saved account there is nothing to update.
    if (!accounts.empty()) {
        // The list holds shared pointers, so this changes the account object itself; setUserArray
        // then stores the list.
        accounts.front()->setMPwd(CommonFunc::md5HexDigest(upperField_->text()));
        saved->setUserArray(accounts);
    }
    handOver(delegate_, [](SetNewPwdDelegate& opener) { opener.cancleSetNewPwd(true); });
}

bool SetNewPwd::reportBack() {
    return handOver(delegate_, [](SetNewPwdDelegate& opener) { opener.cancleSetNewPwd(true); });
}

}  // namespace stage::account
