#pragma once
// The last step of password recovery: the new password typed twice goes to the server
// with the SMS code; the phone account with the new digest heads the saved list and the
// panel goes up the chain, whose owner then logs in with it.
#include "ComPlatfrom/view/FormScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class ResetPasswordDelegate {
public:
    virtual ~ResetPasswordDelegate() = default;
    // None: the player went back; the panel: the new password is set and saved.
    virtual void cancleResetPassword(const ViewPtr& view) = 0;
};

class ResetPassword : public FormScreen {
public:
    static constexpr int64_t kResetType = 6;
    static constexpr int64_t kPhoneAccountType = 2;

    static std::shared_ptr<ResetPassword> create(const std::string& account, const std::string& code);
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<ResetPasswordDelegate>& delegate) { delegate_ = delegate; }

    const std::string& mAccount() const { return account_; }
    const std::shared_ptr<TextField>& mPassword() const { return upperField_; }
    const std::shared_ptr<TextField>& mConfirmPassword() const { return lowerField_; }

    void clickConfirmButton();

protected:
    bool answersType(int64_t type) const override { return type == kResetType; }
    std::string failureText(int64_t) const override { return "找回密码失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;

private:
    ResetPassword(const Rect& frame, std::string account, std::string code)
        : FormScreen(frame), account_(std::move(account)), code_(std::move(code)) {}
    void build();

    std::weak_ptr<ResetPasswordDelegate> delegate_;
    std::string account_;
    std::string code_;
};

}  // namespace stage::account
