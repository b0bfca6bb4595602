#pragma once
// The account platform's session and configuration: the logged-in flag, user id and
// token, application id and signing key, channel code, orientation, rotation and debug
// switches, and the avatar URL. Held in memory only; the key and token are never logged
// or written to a file.
#include "ComPlatfrom/load/LoadData.h"

#include <cstdint>
#include <optional>
#include <string>

namespace stage::account {

class SaveLoginInfo : public LoadDataDelegate {
public:
    static constexpr const char* kLoadPhotoImageNotification = "kVADedAdedivuzLoadPhotoImage";

    static SaveLoginInfo* shareInstance();
    // Tests: every field back to its initial value.
    void reset();

    // Starts downloading the session's avatar unless there is no http(s) URL or the file
    // already holds that URL's image; true when a request was started.
    bool loadUserImg();
    // The avatar request's outcome: a stored image becomes the cached one.
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;
    void loadUserImgFinish();
    // A successful login reply becomes the session: uid, token, logged in, the avatar URL
    // ("img" when it is a text), and the avatar download.
    void recordLogin(const BridgeValue& reply);

    bool mIsLogined() const { return isLogined_; }
    const std::string& mUid() const { return uid_; }
    const std::string& mToken() const { return token_; }
    const std::string& appId() const { return appId_; }
    const std::string& appKey() const { return appKey_; }
    const std::string& sc() const { return sc_; }
    int64_t orientation() const { return orientation_; }
    bool autoRotate() const { return autoRotate_; }
    bool debugMode() const { return debugMode_; }
    const std::optional<std::string>& mUserImgUrl() const { return userImgUrl_; }

    void setMIsLogined(bool logined) { isLogined_ = logined; }
    void setMUid(std::string uid) { uid_ = std::move(uid); }
    void setMToken(std::string token) { token_ = std::move(token); }
    void setAppId(std::string appId) { appId_ = std::move(appId); }
    void setAppKey(std::string appKey) { appKey_ = std::move(appKey); }
    void setSc(std::string sc) { sc_ = std::move(sc); }
    void setOrientation(int64_t orientation) { orientation_ = orientation; }
    void setAutoRotate(bool autoRotate) { autoRotate_ = autoRotate; }
    void setDebugMode(bool debugMode) { debugMode_ = debugMode; }
    void setMUserImgUrl(std::optional<std::string> url) { userImgUrl_ = std::move(url); }

private:
    SaveLoginInfo() = default;
    SaveLoginInfo& operator=(const SaveLoginInfo&) = default;

    bool isLogined_ = false;
    std::string uid_;
    std::string token_;
    std::string appId_;
    std::string appKey_;
    std::string sc_;
    int64_t orientation_ = 0;
    bool autoRotate_ = false;
    bool debugMode_ = false;
    std::optional<std::string> userImgUrl_;
    bool observingPhoto_ = false;
};

}  // namespace stage::account
