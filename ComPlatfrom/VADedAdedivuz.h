#pragma once
// Stand-in for the account platform, as far as the account plugin uses it: init with an
// application id and key, login, logout, the logged-in state, user id and token, and the
// init/login/logout notifications on the platform notification centre. The session and
// the game's switches live in the session record (SaveLoginInfo). It has no screens: a
// login waits until a test (or a later real platform) calls finishLogin with the outcome.
#include <mutex>
#include <string>

namespace stage {

extern const char* const YJPlatformInitNotification;
extern const char* const YJPlatformLoginNotification;
extern const char* const YJPlatformLogoutNotification;

struct YJInitConfigure {
    std::string appId;
    std::string appKey;
    int orientation = 0;
    void setAppId(const std::string& id) { appId = id; }
    void setAppKey(const std::string& key) { appKey = key; }
    void setOrientation(int code) { orientation = code; }
};

class VADedAdedivuz {
public:
    static VADedAdedivuz* sharedVADedAdedivuz();

    // Initialised exactly when both id and key are given; posts the init notification
    // with {"result": initialised} before returning.
    void initPlatform(const YJInitConfigure& config);
    // Starts a login when initialised (its outcome arrives through finishLogin).
    void loginPlatform();
    // Marks the user logged out and posts the logout notification with {"result": true}.
    void logoutPlatform();
    bool getIsLogined() const;
    const std::string& getUserUid() const;
    const std::string& getGameToken() const;
    void setGameAutoRotate(bool rotate);
    void setGameDebugMode(bool debug);
    void setGameSC(const std::string& code);

    // Posts the login notification: {"result": false}, or on success {"result", "isLogin",
    // "uid", "token"} from the session record.
    static void postLoginNotification(bool success);
    // The login outcome (tests): sets the user and posts the login notification with
    // {"result", and on success "isLogin", "uid", "token"}.
    void finishLogin(bool success, const std::string& uid, const std::string& token);
    // What tests look at.
    bool isInitialised() const { return initialised_; }
    int loginRequests() const { return loginRequests_; }
    int initRequests() const { return initRequests_; }
    bool autoRotate() const;
    bool debugMode() const;
    const std::string& channelCode() const;
    const YJInitConfigure& configuration() const { return config_; }
    // Back to the state of a fresh start, the session record's too (tests).
    void reset();

private:
    bool initialised_ = false;
    int loginRequests_ = 0;
    int initRequests_ = 0;
    YJInitConfigure config_;
};

}  // namespace stage
