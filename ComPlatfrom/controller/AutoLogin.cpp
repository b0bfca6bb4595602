/*
 * Logs in with the first saved account behind a waiting box and closes once both the reply and the
 * minimum time are in. The end of the fade-in starts the request and the timer; each of them sets
 * its own flag and calls runEndAnimation, and the later one closes. The switch button skips that
 * wait and reports a failed login. Once closing_ is set, late replies, timers and clicks can't
 * close the screen again.
 */
#include "ComPlatfrom/controller/AutoLogin.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Spinner.h"
#include "ComPlatfrom/load/PassportReply.h"

namespace stage::account {

namespace {
constexpr double kAutoLoginFade = 0.3;
constexpr double kAutoLoginMinimumTime = 2.0;
const char* const kWaitingSelector = "waiting";
}  // namespace

std::shared_ptr<AutoLogin> AutoLogin::create() { return std::shared_ptr<AutoLogin>(new AutoLogin()); }

std::shared_ptr<AutoLogin> AutoLogin::self() { return std::static_pointer_cast<AutoLogin>(shared_from_this()); }

void AutoLogin::viewDidLoad() {
    isLogined_ = false;
    isTimeOut_ = false;
    loginSuccess_ = false;
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<View> root = view();
    root->setBackgroundColor(Color::clear());

    auto dim = View::create(Rect(0, 0, screen.width, screen.height));
    dim->setBackgroundColor(Color::black());
    dim->setAlpha(0.5);
    dim->setTag(kDimViewTag);
    root->addSubview(dim);

    auto box = View::create(Rect(0, 0, 160, 160));
    box->setCenter(Point(screen.width / 2, screen.height / 2));
    box->setBackgroundColor(Color::black());
    box->setCornerRadius(10);
    box->setTag(kBoxTag);
    root->addSubview(box);

    auto spinner = Spinner::create(Rect(0, 0, 40, 40));
    spinner->setCenter(Point(80, 45));
    box->addSubview(spinner);
    spinner->startAnimating();

    auto switchButton = Button::create();
    switchButton->setImage(CommonFunc::getBundleImageByName("yjswtichaccount.png"));
    switchButton->sizeToFit();
    // Leaves 20 units under the button: an image 40 high gets its centre at 160 - 20 - 20 = 120
    // and ends at 140.
    switchButton->setCenter(Point(80, 160 - switchButton->bounds().size.height / 2 - 20));
    std::weak_ptr<AutoLogin> weak = self();
    switchButton->addTarget([weak](Button&) {
        if (auto screen = weak.lock()) screen->clickSwitchAccount();
    });
    box->addSubview(switchButton);

    root->setAlpha(0);
}

void AutoLogin::viewDidAppear() {
    std::shared_ptr<View> root = view();
    std::weak_ptr<AutoLogin> weak = self();
    // The request and the timer start after the fade, so the two seconds count from the moment the
    // box is fully visible.
    View::animate(kAutoLoginFade, [root]() { root->setAlpha(1); }, [weak](bool) {
        std::shared_ptr<AutoLogin> keep = weak.lock();
        if (!keep) return;
        keep->sendLogin();
        MainLoop::main().performAfterDelay(keep.get(), kWaitingSelector, "", kAutoLoginMinimumTime,
                                           [keep]() { keep->waiting(); });
    });
}

void AutoLogin::sendLogin() {
    // The switch button already works during the fade-in, so the screen may be closing before the
    // request is sent.
    if (closing_) return;
    const std::vector<std::shared_ptr<UserInfo>> accounts = SaveData::shareInstance()->getUserArray();
    if (accounts.empty()) {
        // Nothing to log in with: a failed reply, closed at the minimum time.
        isLogined_ = true;
        return;
    }
    const UserInfo& account = *accounts.front();
    std::shared_ptr<LoadData> request =
        LoadData::create(kLoginType, "acc=" + account.mAcc() + "&pwd=" + account.mPwd());
    request->setDelegate(self());
    // A request that didn't start counts as an answered, failed login: loginSuccess_ stays false
    // and waiting() closes the screen.
    if (!request->startLoad(nullptr, std::nullopt)) isLogined_ = true;
}

void AutoLogin::waiting() {
    isTimeOut_ = true;
    runEndAnimation(false);
    MainLoop::main().cancelPreviousPerformRequests(this, kWaitingSelector, "");
}

void AutoLogin::clickSwitchAccount() { runEndAnimation(true); }

void AutoLogin::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    // After the switch button the screen is gone: the reply records nothing.
    if (type != kLoginType || closing_) return;
    isLogined_ = true;
    loginSuccess_ = PassportReply::isLoginSuccess(receiveDic);
    // The dereference relies on isLoginSuccess being false for a null reply.
    if (loginSuccess_) SaveLoginInfo::shareInstance()->recordLogin(*receiveDic);
    runEndAnimation(false);
}

// With a reply after 0.5 seconds the first call finds isTimeOut_ false and does nothing, and the
// timer closes at 2. With a reply after 3 seconds the timer's call does nothing and the reply
// closes.
void AutoLogin::runEndAnimation(bool switching) {
    if (closing_) return;
    if (switching) {
        MainLoop::main().cancelPreviousPerformRequests(this, kWaitingSelector, "");
        SaveData::shareInstance()->setIsLogout(true);
        // A successful reply may already be in while the timer still runs; the delegate must hear
        // false all the same.
        loginSuccess_ = false;
        close();
    } else if (isLogined_ && isTimeOut_) {
        close();
    }
}

void AutoLogin::close() {
    // Set before the fade-out starts, so whatever arrives while it plays is ignored.
    closing_ = true;
    const bool outcome = loginSuccess_;
    std::shared_ptr<View> root = view();
    std::weak_ptr<AutoLogin> weak = self();
    View::animate(kAutoLoginFade, [root]() { root->setAlpha(0); }, [weak, outcome](bool) {
        std::shared_ptr<AutoLogin> keep = weak.lock();
        if (keep && keep->delegate_) keep->delegate_->closeAutoLogin(outcome);
    });
}

bool AutoLogin::shouldAutorotate() { return SaveLoginInfo::shareInstance()->autoRotate(); }

int AutoLogin::preferredInterfaceOrientationForPresentation() {
    return static_cast<int>(SaveLoginInfo::shareInstance()->orientation());
}

void AutoLogin::willRotateToInterfaceOrientation(int orientation, double duration) {
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation);
    std::shared_ptr<View> dim = view()->viewWithTag(kDimViewTag);
    std::shared_ptr<View> box = view()->viewWithTag(kBoxTag);
    // The dimming view takes the new screen size, while the box keeps its size and only moves to
    // the new centre.
    View::animate(duration, [dim, box, screen]() {
        if (dim) dim->setFrame(Rect(0, 0, screen.width, screen.height));
        if (box) box->setCenter(Point(screen.width / 2, screen.height / 2));
    });
}

}  // namespace stage::account
