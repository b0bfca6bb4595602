/*
 * Connects the scripts' account calls to the account platform. Requests go to the shared platform
 * object, and its answers come back as notifications, which the observers added in the constructor
 * turn into "User" events. The static s_initialised flag, written by the init notification,
 * decides whether login reaches the platform. developerInfo has to come before login, because it
 * stores the dictionary that a login retry reads.
 */
#include "plugin/plugins/PluginUser.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/VADedAdedivuz.h"
#include "classes/utils/src/bridge.h"

#include <mutex>
#include <optional>
#include <string>

namespace stage {

bool PluginUser::s_initialised = false;

namespace {

// A text entry of the init dictionary; none when the key is absent or not a text.
std::optional<std::string> configText(const BridgeValue& info, const char* key) {
    const BridgeValue* value = info.get(key);
    if (!value || value->kind != BridgeValue::Kind::String) return std::nullopt;
    return value->text;
}

// A missing "result" counts as a failure: an init notification without one leaves the plugin
// uninitialised, and a login one sends "login_fail".
bool resultOf(const BridgeValue& userInfo) {
    const BridgeValue* result = userInfo.get("result");
    return result && result->isTrue();
}

}  // namespace

PluginUser* PluginUser::getInstance() {
    static std::mutex lock;
    static PluginUser* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared = new PluginUser();
    return shared;
}

PluginUser::PluginUser() {
    // The callbacks capture this and are not removed here; they stay valid because the shared
    // instance is never deleted.
    PlatformNotificationCenter& center = PlatformNotificationCenter::defaultCenter();
    center.addObserver(this, YJPlatformInitNotification, [this](const BridgeValue& info) { initRest(info); });
    center.addObserver(this, YJPlatformLoginNotification, [this](const BridgeValue& info) { loginRest(info); });
    center.addObserver(this, YJPlatformLogoutNotification, [this](const BridgeValue& info) { logoutRest(info); });
}

void PluginUser::developerInfo(const BridgeValue& info) {
    // After a successful init a repeated call changes nothing, not even the kept dictionary. Until
    // then each call stores the new one and starts the init again.
    if (s_initialised) return;
    BaseUser::developerInfo(info);
    VADedAdedivuz* platform = VADedAdedivuz::sharedVADedAdedivuz();
    platform->setGameSC("");
    platform->setGameAutoRotate(true);
    platform->setGameDebugMode(false);
    sdk_init(info);
}

void PluginUser::sdk_init(const BridgeValue& info) {
    YJInitConfigure config;
    config.setAppId(configText(info, "appid"));
    config.setAppKey(configText(info, "appkey"));
    config.setOrientation(4);
    VADedAdedivuz::sharedVADedAdedivuz()->initPlatform(config);
}

void PluginUser::login() {
    VADedAdedivuz* platform = VADedAdedivuz::sharedVADedAdedivuz();
    // The retry does not rescue this call: "login_fail" goes out even if the init succeeds at
    // once, so the script has to call login again.
    if (!s_initialised) {
        sdk_init(_sdk_info);  // a second attempt with the kept dictionary
        bridge::on_action("User", "login", "login_fail");
    } else if (platform->getIsLogined()) {
        // No login request goes out in this case, so the event is sent from here instead of from
        // loginRest.
        bridge::on_action("User", "login", "login_success");
    } else {
        platform->loginPlatform();
    }
}

void PluginUser::logout() {
    // The platform's logout notification sends the one "logout_success" event.
    VADedAdedivuz::sharedVADedAdedivuz()->logoutPlatform();
}

bool PluginUser::isLogined() { return VADedAdedivuz::sharedVADedAdedivuz()->getIsLogined(); }
std::string PluginUser::getUin() { return VADedAdedivuz::sharedVADedAdedivuz()->getUserUid(); }
std::string PluginUser::getToken() { return VADedAdedivuz::sharedVADedAdedivuz()->getGameToken(); }
void PluginUser::setDebugMode(bool debug) { VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(debug); }
std::string PluginUser::getSDKVersion() { return "0.9.0.4"; }
std::string PluginUser::getPluginVersion() { return "0.0.0.2"; }

void PluginUser::initRest(const BridgeValue& userInfo) { s_initialised = resultOf(userInfo); }

void PluginUser::loginRest(const BridgeValue& userInfo) {
    bridge::on_action("User", "login", resultOf(userInfo) ? "login_success" : "login_fail");
}

void PluginUser::logoutRest(const BridgeValue& userInfo) {
    bridge::on_action("User", "logout", resultOf(userInfo) ? "logout_success" : "logout_fail");
}

void PluginUser::resetForTests() {
    // The instance and its observers survive the reset; only the flag and the dictionary go back.
    s_initialised = false;
    getInstance()->setSdk_info(BridgeValue());
}

}  // namespace stage
