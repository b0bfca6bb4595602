/*
 * Moves the player between the account windows and reports the results to the game as
 * notifications. A successful init unlocks login; login picks a screen by the saved users and the
 * logout flag, and each screen then calls back through its delegate interface to close itself and
 * bring up the next window. Three window pointers hold what is open, the session record holds id,
 * key, uid and token, and the icon's position is carried from one floating window to the next.
 * Fades end in callbacks that compare window pointers, because another window may have been opened
 * meanwhile.
 */
#include "ComPlatfrom/VADedAdedivuz.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/NormalRegister.h"
#include "stage/foundation/Log.h"

#include <mutex>

namespace stage {

const char* const YJPlatformInitNotification = "YJPlatformInitNotification";
const char* const YJPlatformLoginNotification = "YJPlatformLoginNotification";
const char* const YJPlatformLogoutNotification = "YJPlatformLogoutNotification";
const char* const kYJPlatformInitNotification = YJPlatformInitNotification;
const char* const kYJPlatformLoginNotification = YJPlatformLoginNotification;
const char* const kYJPlatformLogoutNotification = YJPlatformLogoutNotification;

namespace {

using account::Rect;
using account::Window;

// The platform's fades: the single-precision 0.3 widened.
constexpr double kPlatformFade = static_cast<double>(0.3f);
constexpr double kFloatWindowSide = 54.5;
// Requests on the main loop are matched by target, selector and argument, so scheduling and
// cancelling must use the same strings.
const char* const kLoadADSelector = "loadAD";
const char* const kLogoutSelector = "logoutPlatform";

account::SaveLoginInfo& session() { return *account::SaveLoginInfo::shareInstance(); }

BridgeValue resultInfo(bool result) {
    BridgeValue info = BridgeValue::dictionary();
    info.set("result", BridgeValue::ofBool(result));
    return info;
}

Rect mainScreenBounds() { return Rect(account::Point(0, 0), account::Environment::shared().screenSize()); }

}  // namespace

VADedAdedivuz* VADedAdedivuz::sharedVADedAdedivuz() {
    static std::mutex lock;
    static VADedAdedivuz* shared = nullptr;
    // The lock covers the test and the creation, so two threads cannot both build an instance. It
    // is not deleted here, which the non-owning pointers from asDelegate() depend on.
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared = new VADedAdedivuz();
    return shared;
}

void VADedAdedivuz::initPlatform(const YJInitConfigure& config) {
    // Cleared first, so a repeated init without an id or key leaves the platform locked even if an
    // earlier one succeeded.
    isInitSucc_ = false;
    // The deployment's passport settings are read at every start of the platform.
    account::LoadData::readSettings();
    account::NormalRegister::readSettings();
    // An id without a key is still stored in the session, but the key and orientation keep their
    // former values and the init counts as failed.
    if (config.appId) {
        session().setAppId(*config.appId);
        if (config.appKey) {
            session().setAppKey(*config.appKey);
            session().setOrientation(config.orientation);
            isInitSucc_ = true;
        }
    }
    // Posted for success and failure alike. Handlers run inside this call with the flag already
    // final, so one may call loginPlatform() directly.
    PlatformNotificationCenter::defaultCenter().post(YJPlatformInitNotification, resultInfo(isInitSucc_));
}

void VADedAdedivuz::loginPlatform() {
    // A refused login posts no notification; the log line in debug mode is its one trace.
    if (!isInitSucc_) {
        if (session().debugMode()) log("初始化失败，不能登录");
        return;
    }
    account::SaveData* saved = account::SaveData::shareInstance();
    if (saved->getUserArray().empty() || saved->getIsLogout()) {
        openFirstLogin();
        return;
    }
    std::shared_ptr<account::AutoLogin> screen = account::AutoLogin::create();
    screen->setDelegate(asDelegate<account::AutoLoginDelegate>());
    openMainWindow(screen);
}

void VADedAdedivuz::logoutPlatform() {
    // The callback holds its own reference to the icon's window. When it runs, mFloatWindow_ may
    // already be a different window, and the comparison keeps that one from being removed.
    std::shared_ptr<Window> icon = mFloatWindow_;
    auto reopen = [this, icon]() {
        if (icon && mFloatWindow_ == icon) removeWindow(mFloatWindow_);
        openFirstLogin();
    };
    if (icon && icon->alpha() > 0) {
        account::View::animate(kPlatformFade, [icon]() { icon->setAlpha(0); }, [reopen](bool) { reopen(); });
    } else {
        // No icon, or one not faded in yet, which stays out of sight: the login screen still
        // comes back after the fade's time.
        if (icon) icon->setHidden(true);
        // Scheduled with this object as target, so that reset() can cancel it before the login
        // screen opens.
        account::MainLoop::main().performAfterDelay(this, kLogoutSelector, "", kPlatformFade, reopen);
    }
    // From here on the code runs at once, without waiting for the fade: the game hears of the
    // logout while the icon may still be visible.
    session().setMIsLogined(false);
    mScaleRatio_ = initialScaleRatio();
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLogoutNotification, resultInfo(true));
    // Sends the next loginPlatform() to the first login screen even though users are saved, until
    // the flag is cleared, as closeAutoLogin(true) does.
    account::SaveData::shareInstance()->setIsLogout(true);
}

// The uid and token are read from the session record at this moment, so they must be stored there
// before a success is posted.
void VADedAdedivuz::postLoginNotification(bool success) {
    BridgeValue info = resultInfo(success);
    if (success) {
        info.set("isLogin", BridgeValue::ofBool(true));
        info.set("uid", BridgeValue::ofString(session().mUid()));
        info.set("token", BridgeValue::ofString(session().mToken()));
    }
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLoginNotification, info);
}

void VADedAdedivuz::closeAutoLogin(bool loggedIn) {
    if (loggedIn) {
        // The handlers run while the login window is still up; the banner and icon appear after
        // they return.
        postLoginNotification(true);
        account::SaveData::shareInstance()->setIsLogout(false);
        removeWindow(mWindow_);
        enterPopupFrame();
        enterFloatWindow();
        return;
    }
    postLoginNotification(false);
    session().setMIsLogined(false);
    // The automatic login's window needs no removal here, since openMainWindow() takes it down
    // before showing the new one.
    openFirstLogin();
}

// Posts no login notification itself, unlike closeAutoLogin(); it just swaps the windows.
void VADedAdedivuz::closeFirstLogin() {
    removeWindow(mWindow_);
    enterPopupFrame();
    enterFloatWindow();
}

void VADedAdedivuz::enterPopupFrame() {
    removeWindow(mPopupWindow_);
    std::shared_ptr<account::PopupFrame> screen = account::PopupFrame::create();
    screen->setDelegate(asDelegate<account::PopupFrameDelegate>());
    mPopupWindow_ = openWindow(mainScreenBounds(), Window::kLevelNormal, screen);
    // The banner lets touches through to the game.
    mPopupWindow_->setUserInteractionEnabled(false);
}

void VADedAdedivuz::closePopupFrame() {
    if (!mPopupWindow_) return;
    // Differs from removeWindow() in that the root controller stays attached to the window while
    // it is taken down.
    mPopupWindow_->resignKeyWindow();
    mPopupWindow_->removeFromSuperview();
    mPopupWindow_.reset();
}

void VADedAdedivuz::enterFloatWindow() {
    removeWindow(mFloatWindow_);
    // Built by hand instead of through openWindow(), because the icon's controller needs its
    // window and the remembered ratio when it is created.
    std::shared_ptr<Window> window = Window::create(Rect(0, 0, kFloatWindowSide, kFloatWindowSide));
    window->setClipsToBounds(true);
    std::shared_ptr<account::FloatIcon> icon = account::FloatIcon::create(window, mScaleRatio_);
    icon->setDelegate(asDelegate<account::FloatIconDelegate>());
    showWindow(window, Window::kLevelAlert + 1, icon);
    mFloatWindow_ = window;
}

void VADedAdedivuz::closeFloatIcon(account::Point ratio) {
    // Remembered so that enterFloatWindow() puts the icon back at this place when the personal
    // center closes.
    mScaleRatio_ = ratio;
    std::shared_ptr<Window> icon = mFloatWindow_;
    if (!icon) {
        enterPersonalCenter();
        return;
    }
    account::View::animate(
        kPlatformFade, [icon]() { icon->setAlpha(0); },
        [this, icon](bool) {
            // If another icon window was opened during the fade it stays; the personal center
            // opens either way.
            if (mFloatWindow_ == icon) removeWindow(mFloatWindow_);
            enterPersonalCenter();
        });
}

void VADedAdedivuz::enterPersonalCenter() {
    std::shared_ptr<account::PersonalCenter> screen = account::PersonalCenter::create();
    screen->setDelegate(asDelegate<account::PersonalCenterDelegate>());
    openMainWindow(screen);
}

void VADedAdedivuz::closePersonalCenter() {
    removeWindow(mWindow_);
    enterFloatWindow();
}

void VADedAdedivuz::loadAD() {
    // Drops a request still waiting under the same selector, which would otherwise open the
    // advertisement a second time.
    account::MainLoop::main().cancelPreviousPerformRequests(this, kLoadADSelector, "");
    std::shared_ptr<account::FullScreenAD> screen = account::FullScreenAD::create();
    screen->setDelegate(asDelegate<account::FullScreenADDelegate>());
    openMainWindow(screen);
}

void VADedAdedivuz::closeADView() {
    // Works on whatever the main window holds now, and keeps its own reference for the length of
    // the fade.
    std::shared_ptr<Window> ad = mWindow_;
    if (!ad) return;
    account::View::animate(
        kPlatformFade,
        [ad]() {
            ad->setAlpha(0);
            ad->setTransform(account::Transform::scale(0.0001, 0.0001));
        },
        [this, ad](bool) {
            ad->setTransform(account::Transform::scale(0, 0));
            // The captured pointer is const inside the lambda, while removeWindow() needs one it
            // can reset. The faded window is removed even if mWindow_ has moved on, and a main
            // window opened in the meantime is left alone.
            std::shared_ptr<Window> gone = ad;
            if (mWindow_ == ad) mWindow_.reset();
            removeWindow(gone);
        });
}

std::shared_ptr<Window> VADedAdedivuz::openWindow(const Rect& frame, int level,
                                                  const std::shared_ptr<account::Controller>& screen) {
    std::shared_ptr<Window> window = Window::create(frame);
    showWindow(window, level, screen);
    return window;
}

void VADedAdedivuz::showWindow(const std::shared_ptr<Window>& window, int level,
                               const std::shared_ptr<account::Controller>& screen) {
    // Level, background and screen are set before the window is made key and visible, so it does
    // not appear half configured.
    window->setWindowLevel(level);
    window->setBackgroundColor(account::Color::clear());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
}

// Takes the caller's pointer by reference and clears it, so a member passed here reads as closed
// afterwards and a second call does nothing.
void VADedAdedivuz::removeWindow(std::shared_ptr<Window>& window) {
    if (!window) return;
    window->setRootViewController(nullptr);
    window->resignKeyWindow();
    window->removeFromSuperview();
    window.reset();
}

// A new main window always takes the old one's place: two never lie on the screen.
void VADedAdedivuz::openMainWindow(const std::shared_ptr<account::Controller>& screen) {
    removeWindow(mWindow_);
    mWindow_ = openWindow(mainScreenBounds(), Window::kLevelNormal, screen);
}

void VADedAdedivuz::openFirstLogin() {
    std::shared_ptr<account::FirstLogin> screen = account::FirstLogin::create();
    screen->setDelegate(asDelegate<account::FirstLoginDelegate>());
    openMainWindow(screen);
}

// The accessors from here on go straight to the shared session record; no copy is kept in this
// class that could fall out of step.
bool VADedAdedivuz::getIsLogined() const { return session().mIsLogined(); }
const std::string& VADedAdedivuz::getUserUid() const { return session().mUid(); }
const std::string& VADedAdedivuz::getGameToken() const { return session().mToken(); }
void VADedAdedivuz::setGameAutoRotate(bool rotate) { session().setAutoRotate(rotate); }
void VADedAdedivuz::setGameDebugMode(bool debug) { session().setDebugMode(debug); }
void VADedAdedivuz::setGameSC(const std::string& code) { session().setSc(code); }
bool VADedAdedivuz::autoRotate() const { return session().autoRotate(); }
bool VADedAdedivuz::debugMode() const { return session().debugMode(); }
const std::string& VADedAdedivuz::channelCode() const { return session().sc(); }

void VADedAdedivuz::reset() {
    // Cancelled before the windows go, or a pending logout would open the first login screen again
    // after the reset.
    account::MainLoop::main().cancelPreviousPerformRequests(this);
    removeWindow(mWindow_);
    removeWindow(mFloatWindow_);
    removeWindow(mPopupWindow_);
    isInitSucc_ = false;
    mScaleRatio_ = initialScaleRatio();
    session().reset();
}

}  // namespace stage
