#pragma once
// The account platform's one entry point for the game: init with an application id and
// key, login through the platform's own screens, logout, the session's user id and token,
// and the init/login/logout notifications on the platform notification centre. It owns
// the platform's windows over the game (the main window, the floating icon's and the
// welcome banner's) and opens and closes them as the screens report back.
#include "ComPlatfrom/controller/AutoLogin.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/controller/FloatIcon.h"
#include "ComPlatfrom/controller/FullScreenAD.h"
#include "ComPlatfrom/controller/PersonalCenter.h"
#include "ComPlatfrom/controller/PopupFrame.h"
#include "ComPlatfrom/kit/KitTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace stage {

extern const char* const YJPlatformInitNotification;
extern const char* const YJPlatformLoginNotification;
extern const char* const YJPlatformLogoutNotification;
extern const char* const kYJPlatformInitNotification;
extern const char* const kYJPlatformLoginNotification;
extern const char* const kYJPlatformLogoutNotification;

// An absent id or key fails the init; an empty one counts as present.
struct YJInitConfigure {
    std::optional<std::string> appId;
    std::optional<std::string> appKey;
    int64_t orientation = 0;
    void setAppId(std::optional<std::string> id) { appId = std::move(id); }
    void setAppKey(std::optional<std::string> key) { appKey = std::move(key); }
    void setOrientation(int64_t code) { orientation = code; }
};

class VADedAdedivuz : public account::AutoLoginDelegate,
                      public account::FirstLoginDelegate,
                      public account::PopupFrameDelegate,
                      public account::FloatIconDelegate,
                      public account::PersonalCenterDelegate,
                      public account::FullScreenADDelegate {
public:
    static VADedAdedivuz* sharedVADedAdedivuz();

    void initPlatform(const YJInitConfigure& config);
    // Opens the login window: the first login screen for a new or logged-out player, else
    // the automatic login. Refused before a successful init.
    void loginPlatform();
    // Posts the logout notification at once, fades the icon out and then opens the first
    // login screen; the last session's uid and token stay readable.
    void logoutPlatform();
    bool getIsLogined() const;
    const std::string& getUserUid() const;
    const std::string& getGameToken() const;
    void setGameAutoRotate(bool rotate);
    void setGameDebugMode(bool debug);
    void setGameSC(const std::string& code);
    // The full-screen advertisement in the main window.
    void loadAD();

    // Posts the login notification: {"result": NO}, or on success exactly {"result",
    // "isLogin", "uid", "token"} from the session record.
    static void postLoginNotification(bool success);

    // Delegate calls of the screens.
    void closeAutoLogin(bool loggedIn) override;
    void closeFirstLogin() override;
    void closePopupFrame() override;
    void closeFloatIcon(account::Point ratio) override;
    void closeFloatWindow(account::Point ratio) { closeFloatIcon(ratio); }
    void closePersonalCenter() override;
    void closeADView() override;
    void enterPopupFrame();
    void enterFloatWindow();
    void enterPersonalCenter();

    bool isInitSucc() const { return isInitSucc_; }
    const std::shared_ptr<account::Window>& mWindow() const { return mWindow_; }
    const std::shared_ptr<account::Window>& mFloatWindow() const { return mFloatWindow_; }
    const std::shared_ptr<account::Window>& mPopupWindow() const { return mPopupWindow_; }
    account::Point mScaleRatio() const { return mScaleRatio_; }

    bool autoRotate() const;
    bool debugMode() const;
    const std::string& channelCode() const;
    // Back to the state of a fresh start with every window closed, the session record's
    // too (tests).
    void reset();

    // The floating icon's first place: the single-precision 1/12 widened.
    static account::Point initialScaleRatio() { return account::Point(0, static_cast<double>(1.0f / 12.0f)); }

private:
    VADedAdedivuz() = default;
    // The platform as the screens' delegate: it lives for the whole run.
    template <class Delegate>
    std::shared_ptr<Delegate> asDelegate() {
        return std::shared_ptr<Delegate>(std::shared_ptr<Delegate>(), static_cast<Delegate*>(this));
    }
    std::shared_ptr<account::Window> openWindow(const account::Rect& frame, int level,
                                                const std::shared_ptr<account::Controller>& screen);
    static void showWindow(const std::shared_ptr<account::Window>& window, int level,
                           const std::shared_ptr<account::Controller>& screen);
    static void removeWindow(std::shared_ptr<account::Window>& window);
    void openMainWindow(const std::shared_ptr<account::Controller>& screen);
    void openFirstLogin();

    bool isInitSucc_ = false;
    std::shared_ptr<account::Window> mWindow_;
    std::shared_ptr<account::Window> mFloatWindow_;
    std::shared_ptr<account::Window> mPopupWindow_;
    account::Point mScaleRatio_ = initialScaleRatio();
};

}  // namespace stage
