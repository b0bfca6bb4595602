#include "ComPlatfrom/VADedAdedivuz.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "stage/foundation/Log.h"

namespace stage {

const char* const YJPlatformInitNotification = "YJPlatformInitNotification";
const char* const YJPlatformLoginNotification = "YJPlatformLoginNotification";
const char* const YJPlatformLogoutNotification = "YJPlatformLogoutNotification";

namespace {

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
    if (!config.appId.empty() && !config.appKey.empty()) {
        config_ = config;
        initialised_ = true;
    }
    PlatformNotificationCenter::defaultCenter().post(YJPlatformInitNotification, resultInfo(initialised_));
}

void VADedAdedivuz::loginPlatform() {
    if (!initialised_) {
        if (debugMode_) log("account platform: login before init");
        return;
    }
    ++loginRequests_;
}

void VADedAdedivuz::logoutPlatform() {
    logined_ = false;
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLogoutNotification, resultInfo(true));
}

void VADedAdedivuz::finishLogin(bool success, const std::string& uid, const std::string& token) {
    BridgeValue info = resultInfo(success);
    if (success) {
        logined_ = true;
        uid_ = uid;
        token_ = token;
        info.set("isLogin", BridgeValue::ofBool(true));
        info.set("uid", BridgeValue::ofString(uid));
        info.set("token", BridgeValue::ofString(token));
    }
    PlatformNotificationCenter::defaultCenter().post(YJPlatformLoginNotification, info);
}

void VADedAdedivuz::reset() { *this = VADedAdedivuz(); }

}  // namespace stage
