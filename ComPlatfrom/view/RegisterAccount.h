#pragma once
// The last step of registration by phone: nickname and password typed twice. With nobody
// logged in it registers the phone account; with a session open it binds the number to
// it. The account goes to the head of the saved list and the panel goes up the chain.
#include "ComPlatfrom/view/FormScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class RegisterAccountDelegate {
public:
    virtual ~RegisterAccountDelegate() = default;
    // None: the player went back; the panel: the account was registered or bound and saved.
    virtual void cancleRegisterAccount(const ViewPtr& view) = 0;
};

class RegisterAccount : public FormScreen {
public:
    static constexpr int64_t kRegisterType = 3;
    static constexpr int64_t kBindType = 10;
    static constexpr int64_t kPhoneAccountType = 2;

    static std::shared_ptr<RegisterAccount> create(const std::string& account, const std::string& code);
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<RegisterAccountDelegate>& delegate) { delegate_ = delegate; }

    const std::string& mAccount() const { return account_; }
    const std::shared_ptr<TextField>& mUserame() const { return firstField_; }
    const std::shared_ptr<TextField>& mPassword() const { return upperField_; }
    const std::shared_ptr<TextField>& mConfirmPassword() const { return lowerField_; }

    void clickConfirmButton();
    void textFieldDidChange(TextField& field);

protected:
    bool answersType(int64_t type) const override { return type == kRegisterType || type == kBindType; }
    std::string failureText(int64_t type) const override;
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;
    bool changeAllowed(TextField& field, TextRange range, const std::string& replacement) override;

private:
    RegisterAccount(const Rect& frame, std::string account, std::string code)
        : FormScreen(frame), account_(std::move(account)), code_(std::move(code)) {}
    void build();

    std::weak_ptr<RegisterAccountDelegate> delegate_;
    std::string account_;
    std::string code_;
    bool mShouldEidt = false;
};

}  // namespace stage::account
