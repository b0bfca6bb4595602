/*
 * Shows the account verification form and links it to its neighbours: a code leads on to a
 * RegisterAccount screen that reports back here, while passUp() and reportBack() tell the opener,
 * which is held weakly.
 */
#include "ComPlatfrom/view/AccountVerify.h"

namespace stage::account {

std::shared_ptr<AccountVerify> AccountVerify::create(const std::string& account) {
    std::shared_ptr<AccountVerify> screen(new AccountVerify(screenFrame(), account));
    screen->start("账号验证");
    return screen;
}

std::shared_ptr<FormScreen> AccountVerify::nextScreen(const std::string& code) {
    std::shared_ptr<RegisterAccount> next = RegisterAccount::create(mAccount(), code);
    next->setDelegate(selfAs<AccountVerify>());
    return next;
}

void AccountVerify::cancleRegisterAccount(const ViewPtr& view) { childReturned(view); }

void AccountVerify::passUp(const ViewPtr& view) {
    // lock() yields null once the opener is gone, and the call is skipped.
    if (std::shared_ptr<AccountVerifyDelegate> delegate = delegate_.lock()) delegate->cancleAccountVerify(view);
}

bool AccountVerify::reportBack() {
    return handOver(delegate_, [](AccountVerifyDelegate& opener) { opener.cancleAccountVerify(nullptr); });
}

}  // namespace stage::account
