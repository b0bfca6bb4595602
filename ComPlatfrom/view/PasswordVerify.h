#pragma once
// The SMS code step of the recovery chain: the code is checked (regcodechk) and the password reset
// screen opens with the number and the code; resend asks for a new code (findpwdcode).
#include "ComPlatfrom/view/ResetPassword.h"
#include "ComPlatfrom/view/VerifyCodeScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class PasswordVerifyDelegate {
public:
    virtual ~PasswordVerifyDelegate() = default;
    // None: the player went back; a view: the flow finished further on.
    virtual void canclePasswordVerify(const ViewPtr& view) = 0;
};

class PasswordVerify : public VerifyCodeScreen, public ResetPasswordDelegate {
public:
    static constexpr int kResetPasswordTag = 5063;
    static constexpr int64_t kResendType = 5;

    static std::shared_ptr<PasswordVerify> create(const std::string& account);
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<PasswordVerifyDelegate>& delegate) { delegate_ = delegate; }

    void cancleResetPassword(const ViewPtr& view) override;

protected:
    int64_t resendType() const override { return kResendType; }
    int nextScreenTag() const override { return kResetPasswordTag; }
    std::shared_ptr<FormScreen> nextScreen(const std::string& code) override;
    bool reportBack() override;
    void passUp(const ViewPtr& view) override;

private:
    PasswordVerify(const Rect& frame, std::string account) : VerifyCodeScreen(frame, std::move(account)) {}
    std::weak_ptr<PasswordVerifyDelegate> delegate_;
};

}  // namespace stage::account
