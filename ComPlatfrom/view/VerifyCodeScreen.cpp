/*
 * Drives the code step around one repeating timer and the resend button. start lays out the screen
 * with the button locked and schedules the first countdown; clickResendButton locks it again,
 * restarts the countdown and asks for a new code. Replies meet in replySucceeded, where a resend
 * only shows a tip while an accepted code ends the countdown and opens the next screen. The
 * pending start and the timer own the screen, so it lives at least until the timer is invalidated.
 */
#include "ComPlatfrom/view/VerifyCodeScreen.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"

#include <algorithm>

namespace stage::account {

namespace {
const char* const kDelayCountDownSelector = "DelayCountDown";
constexpr double kCountDownDelay = 0.3;
const char* const kResendTitle = "重新发送";

std::string resendCountdownText(int seconds) { return std::string(kResendTitle) + "(" + std::to_string(seconds) + "s)"; }
}  // namespace

void VerifyCodeScreen::start(const std::string& title) {
    buildFrame(260, title);
    sentToLabel_ = Label::create(Rect(15, 44, 320, 0), "验证码已发送至 : " + account_, Font::system(15),
                                 Color::rgb(136, 136, 136), TextAlignment::Left);
    sentToLabel_->setNumberOfLines(0);
    // The label's height depends on how the number wraps, so it is sized before the field is
    // placed 15 below it.
    sentToLabel_->sizeToFit();
    mainView_->addSubview(sentToLabel_);

    firstField_ = makeField(Rect(15, sentToLabel_->frame().maxY() + 15, 320, 45), "请输入您收到的验证码",
                            ReturnKeyType::Done, false, true);
    firstField_->setKeyboardType(KeyboardType::NumberPad);
    firstField_->setTag(kSingleFieldTag);
    setUnitLimit(*firstField_, kCodeLimit);
    mainView_->addSubview(firstField_);

    resendButton_ = Button::create();
    resendButton_->setImage(CommonFunc::getBundleImageByName("yjresetsend1.png"));
    resendButton_->sizeToFit();
    const Size resendSize = resendButton_->bounds().size;
    const double panelHeight = mainView_->bounds().size.height;
    resendButton_->setFrame(Rect(15, panelHeight - 30 - resendSize.height, resendSize.width, resendSize.height));
    resendButton_->setEnabled(false);
    resendButton_->addTarget(action(&VerifyCodeScreen::clickResendButton));
    mainView_->addSubview(resendButton_);
    resendLabel_ = Label::create(Rect(0, 0, resendSize.width, resendSize.height), resendCountdownText(kCountdownTicks),
                                 Font::system(20), Color::rgb(200, 200, 200), TextAlignment::Center);
    resendLabel_->setNumberOfLines(0);
    resendButton_->addSubview(resendLabel_);

    std::shared_ptr<Button> ok = addOkButton(30, action(&VerifyCodeScreen::clickConfirmButton));
    // Moves the button so that its right edge is at 335, in line with the field, leaving the left
    // side to the resend button.
    ok->setCenter(Point(350 - 15 - ok->bounds().size.width / 2, ok->center().y));

    initKeyboardNotification();
    // The delayed start holds the screen, as the countdown's timer does.
    std::shared_ptr<VerifyCodeScreen> keep = selfAs<VerifyCodeScreen>();
    MainLoop::main().performAfterDelay(this, kDelayCountDownSelector, "", kCountDownDelay,
                                       [keep]() { keep->DelayCountDown(); });
}

void VerifyCodeScreen::DelayCountDown() {
    // If this is called before the delay is over, the pending call is dropped, as it would restart
    // the countdown.
    MainLoop::main().cancelPreviousPerformRequests(this, kDelayCountDownSelector, "");
    startCountDown();
}

void VerifyCodeScreen::startCountDown() {
    // One countdown at a time: a second timer would tick twice a second.
    if (std::shared_ptr<Timer> running = timer_.lock()) running->invalidate();
    std::shared_ptr<VerifyCodeScreen> keep = selfAs<VerifyCodeScreen>();
    std::shared_ptr<Timer> timer = Timer::scheduled(1.0, true, [keep](Timer& t) { keep->checkCountDown(t); });
    timer_ = timer;
    // The count must be zero before fire, whose tick is number 1 and shows 29s. Tick 30 shows 0s,
    // and tick 31, 30 seconds after the first, unlocks the button.
    timerCount_ = 0;
    timer->fire();
}

void VerifyCodeScreen::checkCountDown(Timer& timer) {
    const int n = ++timerCount_;
    resendLabel_->setText(resendCountdownText(std::max(kCountdownTicks - n, 0)));
    if (n <= kCountdownTicks) return;
    timer.invalidate();
    timerCount_ = 0;
    resendLabel_->setText(kResendTitle);
    resendLabel_->setTextColor(Color::white());
    resendButton_->setEnabled(true);
    resendButton_->setImage(CommonFunc::getBundleImageByName("yjresetsend2.png"));
}

// Undoes each change that the last tick makes to the button and its label. startCountDown does not
// lock the button, so this must be called with it.
void VerifyCodeScreen::lockResend() {
    resendButton_->setEnabled(false);
    resendLabel_->setText(resendCountdownText(kCountdownTicks));
    resendLabel_->setTextColor(Color::rgb(200, 200, 200));
    resendButton_->setImage(CommonFunc::getBundleImageByName("yjresetsend1.png"));
}

void VerifyCodeScreen::clickResendButton() {
    endEditing();
    // The lock does not wait for the reply, so repeated taps cannot send more requests during the
    // countdown.
    lockResend();
    startCountDown();
    sendRequest(resendType(), "acc=" + account_, std::nullopt);
}

void VerifyCodeScreen::clickConfirmButton() {
    endEditing();
    const std::string& code = firstField_->text();
    if (const int64_t tip = CommonFunc::checkVerificationCode(code)) {
        showInputTip(tip);
        return;
    }
    sendRequest(kCheckType, "acc=" + account_ + "&code=" + code, std::nullopt);
}


void VerifyCodeScreen::replySucceeded(int64_t type, const BridgeValue&) {
    // answersType lets through only the check and the resend type, so anything else here is a
    // resend.
    if (type != kCheckType) {
        showReplyTip(kNetworkFailureTip, std::string("验证码发送成功"));
        return;
    }
    // The next tick ends a countdown that still runs.
    timerCount_ = kCountdownTicks + 1;
    openChild(nextScreen(firstField_->text()), nextScreenTag());
}

}  // namespace stage::account
