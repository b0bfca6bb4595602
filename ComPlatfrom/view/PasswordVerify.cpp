/*
 * Supplies the recovery-specific parts of the code screen: it opens ResetPassword with the number
 * and the code, listens as its delegate, and reports to its own opener, where null means the
 * player went back.
 */
#include "ComPlatfrom/view/PasswordVerify.h"

namespace stage::account {

std::shared_ptr<PasswordVerify> PasswordVerify::create(const std::string& account) {
    std::shared_ptr<PasswordVerify> screen(new PasswordVerify(screenFrame(), account));
    screen->start("密码验证");
    return screen;
}

std::shared_ptr<FormScreen> PasswordVerify::nextScreen(const std::string& code) {
    std::shared_ptr<ResetPassword> next = ResetPassword::create(mAccount(), code);
    next->setDelegate(selfAs<PasswordVerify>());
    return next;
}

void PasswordVerify::cancleResetPassword(const ViewPtr& view) { childReturned(view); }

void PasswordVerify::passUp(const ViewPtr& view) {
    // The opener is held weakly, so the report is dropped when it is gone.
    if (std::shared_ptr<PasswordVerifyDelegate> delegate = delegate_.lock()) delegate->canclePasswordVerify(view);
}

bool PasswordVerify::reportBack() {
    return handOver(delegate_, [](PasswordVerifyDelegate& opener) { opener.canclePasswordVerify(nullptr); });
}

}  // namespace stage::account
