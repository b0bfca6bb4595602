/*
 * Builds the nickname form and carries one change from typing to saving. Each edit passes
 * changeAllowed and then textFieldDidChange, which share mShouldEidt. Confirming checks the text
 * and sends the request; replySucceeded then updates the saved head account before it tells the
 * delegate, so a delegate that rereads the account finds the new name.
 */
#include "ComPlatfrom/view/SetNick.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"

namespace stage::account {

std::shared_ptr<SetNick> SetNick::create() {
    std::shared_ptr<SetNick> screen(new SetNick(screenFrame()));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void SetNick::build() {
    buildFrame(260, "修改昵称");
    std::shared_ptr<TextField> field = addFirstField("昵称", ReturnKeyType::Done, false);
    field->setTag(kSingleFieldTag);
    const std::vector<std::shared_ptr<UserInfo>> accounts = SaveData::shareInstance()->getUserArray();
    // No saved account: the field starts empty.
    if (!accounts.empty()) field->setText(accounts.front()->mName());
    std::weak_ptr<SetNick> weak = selfAs<SetNick>();
    field->addEditingChangedTarget([weak](TextField& changed) {
        if (std::shared_ptr<SetNick> screen = weak.lock()) screen->textFieldDidChange(changed);
    });
    addOkButton(30, action(&SetNick::clickconfirmButton));
}

// The flag is set before the width check, so it is true even after a refused edit;
// textFieldDidChange hands it to limitNickname.
bool SetNick::changeAllowed(TextField& field, TextRange range, const std::string& replacement) {
    mShouldEidt = true;
    return fitsNicknameWidth(field, range, replacement);
}

void SetNick::textFieldDidChange(TextField& field) { limitNickname(field, mShouldEidt); }

void SetNick::clickconfirmButton() {
    endEditing();
    const std::string& nick = firstField_->text();
    // A non-zero result is the tip to show, and nothing is sent; zero lets the nickname through.
    if (const int64_t tip = CommonFunc::checkUserName(nick)) {
        showInputTip(tip);
        return;
    }
    sendRequest(kChangeNickType, "nick=" + nick, std::nullopt);
}

void SetNick::replySucceeded(int64_t, const BridgeValue&) {
    finished_ = true;
    SaveData* saved = SaveData::shareInstance();
    std::vector<std::shared_ptr<UserInfo>> accounts = saved->getUserArray();
    // The head is the logged-in account; with no saved account there is nothing to update.
    if (!accounts.empty()) {
        // setUserArray stores the changed list back, and this comes before handOver because the
        // settings panel rebuilds its nickname row on false.
        accounts.front()->setMName(firstField_->text());
        saved->setUserArray(accounts);
    }
    handOver(delegate_, [](SetNickDelegate& opener) { opener.cancleSetNick(false); });
}

bool SetNick::reportBack() {
    return handOver(delegate_, [](SetNickDelegate& opener) { opener.cancleSetNick(true); });
}

}  // namespace stage::account
