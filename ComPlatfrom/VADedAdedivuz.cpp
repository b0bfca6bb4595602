#include "ComPlatfrom/VADedAdedivuz.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/load/LoadData.h"
#include "stage/foundation/Log.h"

namespace stage {

const char* const YJPlatformInitNotification = "YJPlatformInitNotification";
const char* const YJPlatformLoginNotification = "YJPlatformLoginNotification";
const char* const YJPlatformLogoutNotification = "YJPlatformLogoutNotification";

namespace {

account::SaveLoginInfo& session() { return *account::SaveLoginInfo::shareInstance(); }

BridgeValue resultInfo(bool result) {
    BridgeValue info = BridgeValue::dictionary();
    info.set("result", BridgeValue::ofBool(result));
    return info;
}

}  // namespace

VADedAdedivuz* VADedAdedivuz::sharedVADedAdedivuz() {
    static std::mutex lock;
    static VADedAdedivuz* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared = new VADedAdedivuz();
    return shared;
}

void VADedAdedivuz::initPlatform(const YJInitConfigure& config) {
    ++initRequests_;
    initialised_ = false;
    // The deployment's passport settings are read at every start of the platform.
    account::LoadData::readSettings();
    if (!config.appId.empty()) session().setAppId(config.appId);
    if (!config.appId.empty() && !config.appKey.empty()) {
        config_ = config;
        session().setAppKey(config.appKey);
        session().setOrientation(config.orientation);
        initialised_ = true;
    }
    PlatformNotificationCenter::defaultCenter().post(YJPlatformInitNotification, resultInfo(initialised_));
}

void VADedAdedivuz::loginPlatform() {
    if (!initialised_) {
        if (session().debugMode()) log("account platform: login before init");
        return;
    }
    ++loginRequests_;
}

void VADedAdedivuz::logoutPlatform() {
    session().setMIsLogined(false);
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLogoutNotification, resultInfo(true));
}

void VADedAdedivuz::postLoginNotification(bool success) {
    BridgeValue info = resultInfo(success);
    if (success) {
        info.set("isLogin", BridgeValue::ofBool(true));
        info.set("uid", BridgeValue::ofString(session().mUid()));
        info.set("token", BridgeValue::ofString(session().mToken()));
    }
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLoginNotification, info);
}

void VADedAdedivuz::finishLogin(bool success, const std::string& uid, const std::string& token) {
    if (success) {
        session().setMIsLogined(true);
        session().setMUid(uid);
        session().setMToken(token);
    }
    postLoginNotification(success);
}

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
    *this = VADedAdedivuz();
    session().reset();
}

}  // namespace stage
