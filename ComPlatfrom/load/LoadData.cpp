/*
 * Carries one request from its URL to a single delegate call. Transfer events only record status,
 * bytes and outcome; the repeating timer runs loading(), which reads that state and reports
 * directly or, when an overlay is up, dismisses it and leaves the report to closeLoadView. Both
 * ways end in tellDelegate, which lets only the first report through. The base URL and CA bundle
 * are shared by all requests: the URL is built from the base in create, and the bundle is picked
 * up in startLoad, so later changes do not affect a running request.
 */
#include "ComPlatfrom/load/LoadData.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/View.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "ComPlatfrom/load/PassportTransfer.h"
#include "ComPlatfrom/load/PassportUrl.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/AtomicFile.h"

namespace stage::account {

namespace {
constexpr double kPollInterval = 0.2;
// The poll that finds this many polls made gives up: the 102nd, 20.2 s after the start.
constexpr int64_t kPollsBeforeGivingUp = 100;
// 20 s, just under the 20.2 s at which polling gives up, so a stalled transfer can fail by itself
// first.
constexpr long kRequestTimeoutMs = 20000;
// Replies may take 1 MiB, avatar images 8 MiB.
constexpr size_t kPassportBodyLimit = size_t(1) << 20;
constexpr size_t kAvatarBodyLimit = size_t(8) << 20;
constexpr int kAvatarFailure = 999999;

std::string& passportBaseUrl() {
    static std::string url;
    return url;
}
// The text is const and a new setting replaces the pointer, so whoever still holds the old one
// keeps an unchanged bundle.
std::shared_ptr<const std::string>& passportCABundle() {
    static std::shared_ptr<const std::string> bundle;
    return bundle;
}
bool passportDebug() { return SaveLoginInfo::shareInstance()->debugMode(); }
}  // namespace

bool LoadData::setBaseUrl(const std::string& url) {
    if (!PassportUrl::isSafeBaseUrl(url)) {
        log("VADedAdedivuz: the passport base URL must be https (http only to this machine); kept the old one");
        return false;
    }
    passportBaseUrl() = url;
    return true;
}

std::string LoadData::baseUrl() { return passportBaseUrl(); }

bool LoadData::setCAFile(const std::string& path) {
    if (path.empty()) {
        passportCABundle().reset();
        return true;
    }
    std::optional<std::string> bundle = PassportTransfer::caBundleWith(path);
    if (!bundle) {
        log("VADedAdedivuz: the passport CA file holds no readable certificate; kept the old setting");
        return false;
    }
    passportCABundle() = std::make_shared<const std::string>(std::move(*bundle));
    return true;
}

void LoadData::readSettings() {
    FileUtils* files = FileUtils::getInstance();
    const ValueMap info = files->getValueMapFromFile("Info.plist");
    const auto base = info.find("PassportBaseURL");
    if (base != info.end()) setBaseUrl(base->second.asString());
    const auto ca = info.find("PassportCAFile");
    // An empty entry is skipped because setCAFile would take it as an order to drop the current
    // bundle.
    if (ca != info.end() && !ca->second.asString().empty()) setCAFile(files->fullPathForFilename(ca->second.asString()));
}

std::string LoadData::getSignByURL(const std::string& url) {
    return PassportUrl::signature(url, SaveLoginInfo::shareInstance()->appKey());
}

std::shared_ptr<LoadData> LoadData::create(int64_t type, const std::optional<std::string>& extra) {
    std::shared_ptr<LoadData> request(new LoadData());
    request->loadType_ = type;
    request->extra_ = extra;
    // Only noted here; startLoad acts on it, so fields that do not match still end in a delegate
    // call like other failed requests.
    request->extraFits_ = PassportUrl::extraFits(type, extra);
    request->loadUrl_ = PassportUrl::build(type, extra, passportBaseUrl());
    return request;
}

LoadData::~LoadData() { stopTimer(); }

bool LoadData::startLoad(View* parent, const std::optional<std::string>& title) {
    // started_ is set only once the request is under way, so a call that returned false may be
    // repeated.
    if (started_) return false;  // one request per object
    const bool avatar = loadType_ == kAvatarType;
    // Avatar downloads pass without a usable base URL; the other types need one.
    if (!avatar && !PassportUrl::isSafeBaseUrl(passportBaseUrl())) {
        log("VADedAdedivuz: no usable passport base URL; the request is not sent");
        return false;
    }
    finish_ = false;
    success_ = false;
    receivedData_.clear();
    receivedDic_ = BridgeValue::dictionary();
    if (extraFits_) {
        PassportTransfer::Options options;
        options.url = loadUrl_;
        options.timeoutMs = kRequestTimeoutMs;
        options.bodyLimit = avatar ? kAvatarBodyLimit : kPassportBodyLimit;
        options.redirectRefusal = [avatar](const std::string& from, const std::string& to) {
            return PassportUrl::redirectRefusal(from, to, !avatar);
        };
        options.caBundle = passportCABundle();
        // The request owns the transfer, so strong captures in its events would keep both alive in
        // a circle. Events that arrive after the request is gone are dropped.
        std::weak_ptr<LoadData> weak = shared_from_this();
        PassportTransfer::Events events;
        events.response = [weak](long status) { if (auto self = weak.lock()) self->didReceiveResponse(status); };
        events.data = [weak](const std::string& bytes) { if (auto self = weak.lock()) self->didReceiveData(bytes); };
        events.failure = [weak](const std::string& text) { if (auto self = weak.lock()) self->didFail(text); };
        events.completion = [weak]() { if (auto self = weak.lock()) self->didFinishLoading(); };
        transfer_ = PassportTransfer::start(options, std::move(events));
        if (!transfer_) {
            log("VADedAdedivuz: the request could not be created");
            return false;
        }
    } else {
        // Refused before sending: a failed request, reported at the first poll.
        log("VADedAdedivuz: request type %d refused: its fields do not match", static_cast<int>(loadType_));
        finish_ = true;
    }
    started_ = true;
    std::shared_ptr<LoadData> self = shared_from_this();
    std::shared_ptr<Timer> timer = Timer::scheduled(kPollInterval, true, [self](Timer&) { self->loading(); });
    timer_ = timer;
    if (parent) {
        loadView_ = LoadView::create(title, parent->frame());
        loadView_->setCenter(Point(parent->bounds().size.width / 2, parent->bounds().size.height / 2));
        loadView_->setTag(kLoadViewTag);
        loadView_->setDelegate(shared_from_this());
        parent->addSubview(loadView_);
        loadView_->showView();
    }
    // The first poll runs now, not after 0.2 s. A refused request without an overlay therefore
    // reports before startLoad returns, so the delegate must be set beforehand.
    timer->fire();
    return true;
}

void LoadData::stopTimer() {
    if (std::shared_ptr<Timer> timer = timer_.lock()) timer->invalidate();
}

void LoadData::loading() {
    if (reported_) return;
    if (finish_) {
        stopTimer();
        if (loadView_) {
            loadView_->dismissView();
        } else {
            // The avatar has no JSON reply, so one is made up: isok is 0 when the file was written
            // and 999999 otherwise.
            if (loadType_ == kAvatarType) {
                receivedDic_ = BridgeValue::dictionary();
                receivedDic_.set("isok", BridgeValue::ofInt(success_ ? 0 : kAvatarFailure));
            }
            // A failed request reports none, whatever it gathered.
            tellDelegate(success_ || loadType_ == kAvatarType ? &receivedDic_ : nullptr);
        }
        return;
    }
    // finish_ stays false when polling gives up, so closeLoadView recognises this case by the
    // count, which is already 101 here.
    if (loadCount_ > kPollsBeforeGivingUp) {
        stopTimer();
        // Nothing may complete unseen: the server sees the connection closed.
        if (transfer_) transfer_->cancel();
        if (loadView_) loadView_->dismissView();
        else tellDelegate(nullptr);
    }
    ++loadCount_;
}

void LoadData::closeLoadView() {
    // If the overlay closes while the request is still running, neither branch below reports. The
    // timer goes on, and with loadView_ now empty a later poll reports directly.
    loadView_.reset();
    if (finish_) tellDelegate(success_ ? &receivedDic_ : nullptr);
    else if (loadCount_ > kPollsBeforeGivingUp) tellDelegate(nullptr);
}

void LoadData::tellDelegate(const BridgeValue* dictionary) {
    if (reported_) return;
    // Set before the calls below, so a cancel or a delegate that leads back here cannot cause a
    // second report.
    reported_ = true;
    if (transfer_) transfer_->cancel();
    // The delegate may release the last outside reference to this request; keep holds it until the
    // call has returned.
    std::shared_ptr<LoadData> keep = shared_from_this();
    if (delegate_) delegate_->finishLoadDataWithType(loadType_, dictionary);
}

void LoadData::didReceiveResponse(long status) {
    if (passportDebug()) log("response code %d", static_cast<int>(status));
    status_ = status;
    // Bytes gathered under an earlier response must not be mixed into the body of this one.
    receivedData_.clear();
}

void LoadData::didReceiveData(const std::string& bytes) { receivedData_ += bytes; }

void LoadData::didFail(const std::string& description) {
    if (passportDebug()) log("%s", description.c_str());
    finish_ = true;
    success_ = false;
}

void LoadData::didFinishLoading() {
    finish_ = true;
    success_ = false;
    // An error page is never a reply.
    if (status_ < 200 || status_ > 299) {
        if (passportDebug()) log("下载得内容太少或者不正确");
        return;
    }
    if (loadType_ == kAvatarType) {
        // A download of an older URL must not replace a newer avatar.
        const auto& current = SaveLoginInfo::shareInstance()->mUserImgUrl();
        // A missing or different current URL, or bytes that do not decode as an image, leave the
        // avatar file untouched and the request failed.
        if (!current || !extra_ || *current != *extra_ || !PassportReply::isImage(receivedData_)) return;
        success_ = writeFileAtomically(CommonFunc::getPhotoImgPath(), receivedData_);
        return;
    }
    if (std::optional<BridgeValue> reply = PassportReply::parse(receivedData_)) {
        receivedDic_ = std::move(*reply);
        // An empty object {} parses but counts as a failure.
        success_ = !receivedDic_.entries.empty();
    }
    if (!success_ && passportDebug()) log("下载得内容太少或者不正确");
}

}  // namespace stage::account
