/*
 * Submits a phone number for a type 5 code and, once the reply succeeds, opens the next screen
 * with that field's text, relaying what comes back to its own delegate.
 */
#include "ComPlatfrom/view/FindPassword.h"

namespace stage::account {

std::shared_ptr<FindPassword> FindPassword::create() {
    // build() waits until the shared_ptr exists, because the field's delegate and the button's
    // action are made through shared_from_this(), which a constructor cannot use.
    std::shared_ptr<FindPassword> screen(new FindPassword(screenFrame()));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void FindPassword::build() {
    buildFrame(260, "找回密码");
    addPhoneField();
    addOkButton(30, action(&FindPassword::clickconfirmButton));
}


void FindPassword::clickconfirmButton() { sendPhoneNumber(kRecoveryCodeType); }

void FindPassword::replySucceeded(int64_t, const BridgeValue&) {
    std::shared_ptr<PasswordVerify> verify = PasswordVerify::create(firstField_->text());
    verify->setDelegate(selfAs<FindPassword>());
    openChild(verify, kPasswordVerifyTag);
}

void FindPassword::canclePasswordVerify(const ViewPtr& view) { childReturned(view); }

void FindPassword::passUp(const ViewPtr& view) {
    if (std::shared_ptr<FindPasswordDelegate> delegate = delegate_.lock()) delegate->cancleFindPassword(view);
}

bool FindPassword::reportBack() {
    return handOver(delegate_, [](FindPasswordDelegate& opener) { opener.cancleFindPassword(nullptr); });
}

}  // namespace stage::account
