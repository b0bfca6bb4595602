#pragma once
// The logged-in player's password change: the old password and the new one typed twice
// go to the server as digests; on success the saved head account takes the new digest.
#include "ComPlatfrom/view/FormScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class SetNewPwdDelegate {
public:
    virtual ~SetNewPwdDelegate() = default;
    // Always true, after going back and after a success alike.
    virtual void cancleSetNewPwd(bool unchanged) = 0;
};

class SetNewPwd : public FormScreen {
public:
    static constexpr int64_t kChangePasswordType = 9;

    static std::shared_ptr<SetNewPwd> create();
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<SetNewPwdDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<TextField>& mOldPassword() const { return firstField_; }
    const std::shared_ptr<TextField>& mNewPassword() const { return upperField_; }
    const std::shared_ptr<TextField>& mConfirmPassword() const { return lowerField_; }

    void clickConfirmButton();

protected:
    bool answersType(int64_t type) const override { return type == kChangePasswordType; }
    std::string failureText(int64_t) const override { return "修改密码失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;

private:
    explicit SetNewPwd(const Rect& frame) : FormScreen(frame) {}
    void build();
    std::weak_ptr<SetNewPwdDelegate> delegate_;
};

}  // namespace stage::account
