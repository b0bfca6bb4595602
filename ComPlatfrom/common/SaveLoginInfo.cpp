/*
 * Turns a login reply into the session state and fetches the avatar that goes with it. recordLogin
 * copies the fields and calls loadUserImg, which starts a request with this object as its
 * delegate. On success finishLoadDataWithType saves the URL through SaveData and posts a
 * notification, which brings control back to loadUserImgFinish.
 */
#include "ComPlatfrom/common/SaveLoginInfo.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "ComPlatfrom/load/PassportUrl.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

namespace stage::account {

SaveLoginInfo* SaveLoginInfo::shareInstance() {
    static SaveLoginInfo* instance = new SaveLoginInfo();
    return instance;
}

void SaveLoginInfo::reset() {
    // The assignment below clears observingPhoto_, so the observer has to go first; otherwise the
    // next download would register a second one beside it.
    PlatformNotificationCenter::defaultCenter().removeObserver(this);
    *this = SaveLoginInfo();
}

bool SaveLoginInfo::loadUserImg() {
    // A URL of any other scheme counts as none.
    if (!userImgUrl_ || !PassportUrl::isWebUrl(*userImgUrl_)) return false;
    // Both tests are needed: the saved URL shows which image was cached, and the file check
    // catches an image deleted since.
    if (SaveData::shareInstance()->getUserImgPath() == userImgUrl_ &&
        FileUtils::getInstance()->isFileExist(CommonFunc::getPhotoImgPath()))
        return false;
    std::shared_ptr<LoadData> request = LoadData::create(LoadData::kAvatarType, userImgUrl_);
    // The record lives for the whole process; the request must not own it.
    request->setDelegate(std::shared_ptr<LoadDataDelegate>(std::shared_ptr<void>(), this));
    if (!request->startLoad(nullptr, std::nullopt)) return false;
    // The flag keeps repeated downloads from adding the observer again, so one notification leads
    // to one loadUserImgFinish call.
    if (!observingPhoto_) {
        observingPhoto_ = true;
        PlatformNotificationCenter::defaultCenter().addObserver(
            this, kLoadPhotoImageNotification, [this](const BridgeValue&) { loadUserImgFinish(); });
    }
    return true;
}

void SaveLoginInfo::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    if (type != LoadData::kAvatarType || !receiveDic || PassportReply::resultCode(*receiveDic) != 0 || !userImgUrl_)
        return;
    SaveData::shareInstance()->setUserImgPath(*userImgUrl_);
    PlatformNotificationCenter::defaultCenter().post(kLoadPhotoImageNotification, BridgeValue::dictionary());
}

void SaveLoginInfo::recordLogin(const BridgeValue& reply) {
    setMUid(PassportReply::textField(reply, "uid").value_or(""));
    setMToken(PassportReply::textField(reply, "Token").value_or(""));
    setMIsLogined(true);
    const BridgeValue* img = reply.get("img");
    // An absent or non-text value clears the previous session's URL, and loadUserImg then returns
    // without a request. The URL must be set before that call, which reads it.
    setMUserImgUrl(img && img->kind == BridgeValue::Kind::String ? std::optional<std::string>(img->text) : std::nullopt);
    loadUserImg();
}

void SaveLoginInfo::loadUserImgFinish() {
    if (debugMode_) log("下载头像完成");
}

}  // namespace stage::account
