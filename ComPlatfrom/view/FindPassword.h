#pragma once
// The first step of password recovery: the phone number is checked and a recovery SMS
// code requested for it; the code screen then opens over this one. A finished recovery's
// panel passes through here to the login screen.
#include "ComPlatfrom/view/FormScreen.h"
#include "ComPlatfrom/view/PasswordVerify.h"

#include <memory>
#include <string>

namespace stage::account {

class FindPasswordDelegate {
public:
    virtual ~FindPasswordDelegate() = default;
    // None: the player went back; a view: the recovery finished further on.
    virtual void cancleFindPassword(const ViewPtr& view) = 0;
};

class FindPassword : public FormScreen, public PasswordVerifyDelegate {
public:
    static constexpr int kPasswordVerifyTag = 5069;
    static constexpr int64_t kRecoveryCodeType = 5;

    static std::shared_ptr<FindPassword> create();
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<FindPasswordDelegate>& delegate) { delegate_ = delegate; }

    void clickconfirmButton();
    void canclePasswordVerify(const ViewPtr& view) override;

protected:
    bool answersType(int64_t type) const override { return type == kRecoveryCodeType; }
    std::string failureText(int64_t) const override { return "联网失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;
    void passUp(const ViewPtr& view) override;

private:
    explicit FindPassword(const Rect& frame) : FormScreen(frame) {}
    void build();
    std::weak_ptr<FindPasswordDelegate> delegate_;
};

}  // namespace stage::account
