#pragma once
// The SMS code step the registration and recovery chains share: the number the code went
// to, the code field, a resend button locked by a 30-second countdown, and the code check
// that opens the chain's next screen with the number and the code.
#include "ComPlatfrom/view/FormScreen.h"

#include <cstdint>
#include <memory>
#include <string>

namespace stage::account {

class Label;
class Timer;

class VerifyCodeScreen : public FormScreen {
public:
    static constexpr int64_t kCheckType = 2;
    static constexpr int kCountdownTicks = 30;

    const std::string& mAccount() const { return account_; }
    const std::shared_ptr<Label>& mResendLabel() const { return resendLabel_; }
    int32_t mTimerCount() const { return timerCount_; }
    const std::shared_ptr<Button>& resendButton() const { return resendButton_; }
    // The sent-to label.
    const std::shared_ptr<Label>& sentToLabel() const { return sentToLabel_; }

    void DelayCountDown();
    void startCountDown();
    void clickResendButton();
    void clickConfirmButton();

protected:
    VerifyCodeScreen(const Rect& frame, std::string account) : FormScreen(frame), account_(std::move(account)) {}
    // Builds the screen, observes the keyboard and starts the countdown 0.3 s later.
    void start(const std::string& title);

    virtual int64_t resendType() const = 0;
    virtual int nextScreenTag() const = 0;
    // The chain's next screen for the number and the code, with this screen as delegate.
    virtual std::shared_ptr<FormScreen> nextScreen(const std::string& code) = 0;

    bool answersType(int64_t type) const override { return type == kCheckType || type == resendType(); }
    std::string failureText(int64_t) const override { return "联网失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;

private:
    void checkCountDown(Timer& timer);
    void lockResend();

    std::string account_;
    std::shared_ptr<Label> sentToLabel_;
    std::shared_ptr<Label> resendLabel_;
    std::shared_ptr<Button> resendButton_;
    int32_t timerCount_ = 0;
    std::weak_ptr<Timer> timer_;
};

}  // namespace stage::account
