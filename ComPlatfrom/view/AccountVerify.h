#pragma once
// The SMS code step of the registration chain: the code is checked (regcodechk) and the registration details
// screen opens with the number and the code; resend asks for a new code (regcode).
#include "ComPlatfrom/view/RegisterAccount.h"
#include "ComPlatfrom/view/VerifyCodeScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class AccountVerifyDelegate {
public:
    virtual ~AccountVerifyDelegate() = default;
    // None: the player went back; a view: the flow finished further on.
    virtual void cancleAccountVerify(const ViewPtr& view) = 0;
};

class AccountVerify : public VerifyCodeScreen, public RegisterAccountDelegate {
public:
    static constexpr int kRegisterAccountTag = 5071;
    static constexpr int64_t kResendType = 1;

    static std::shared_ptr<AccountVerify> create(const std::string& account);
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<AccountVerifyDelegate>& delegate) { delegate_ = delegate; }

    void cancleRegisterAccount(const ViewPtr& view) override;

protected:
    int64_t resendType() const override { return kResendType; }
    int nextScreenTag() const override { return kRegisterAccountTag; }
    std::shared_ptr<FormScreen> nextScreen(const std::string& code) override;
    bool reportBack() override;
    void passUp(const ViewPtr& view) override;

private:
    AccountVerify(const Rect& frame, std::string account) : VerifyCodeScreen(frame, std::move(account)) {}
    std::weak_ptr<AccountVerifyDelegate> delegate_;
};

}  // namespace stage::account
