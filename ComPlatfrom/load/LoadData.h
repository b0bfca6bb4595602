#pragma once
// One passport request: builds its signed URL when created, sends it as a GET when
// started and hands the parsed JSON reply to its delegate from a 0.2-second poll on the
// account kit's main loop, exactly once per started request. Type 13 downloads the
// avatar image into the avatar file instead.
#include "ComPlatfrom/common/LoadView.h"
#include "stage/platform/linux/BridgeValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace stage::account {

class PassportTransfer;
class Timer;
class View;

class LoadDataDelegate {
public:
    virtual ~LoadDataDelegate() = default;
    // receiveDic is null for none.
    virtual void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) = 0;
};

class LoadData : public LoadViewDelegate, public std::enable_shared_from_this<LoadData> {
public:
    static constexpr int kLoadViewTag = 20150213;
    static constexpr int64_t kAvatarType = 13;

    static std::shared_ptr<LoadData> create(int64_t type, const std::optional<std::string>& extra);
    ~LoadData() override;

    void setDelegate(std::shared_ptr<LoadDataDelegate> delegate) { delegate_ = std::move(delegate); }
    // False (and no delegate call ever) when the request cannot be sent at all.
    bool startLoad(View* parent, const std::optional<std::string>& title);
    // The signature of an unsigned URL text with the session's key.
    static std::string getSignByURL(const std::string& url);

    const std::string& mLoadUrl() const { return loadUrl_; }
    int64_t mLoadType() const { return loadType_; }
    int64_t mLoadCount() const { return loadCount_; }
    bool mFinish() const { return finish_; }
    bool mSuccess() const { return success_; }
    const BridgeValue& mReceivedDic() const { return receivedDic_; }

    // https, or http to a loopback host; false keeps the old value.
    static bool setBaseUrl(const std::string& url);
    static std::string baseUrl();
    // A CA bundle trusted for the passport in addition to the system's ("" for the
    // system's alone); false keeps the old one when the file holds no certificate.
    static bool setCAFile(const std::string& path);
    // The game's settings "PassportBaseURL" and "PassportCAFile" from its Info.plist, when
    // present (a CA file relative to the game folder); a refused value keeps the old one.
    static void readSettings();

    void closeLoadView() override;

private:
    LoadData() = default;
    void loading();
    void didReceiveResponse(long status);
    void didReceiveData(const std::string& bytes);
    void didFail(const std::string& description);
    void didFinishLoading();
    void tellDelegate(const BridgeValue* dictionary);
    void stopTimer();

    std::shared_ptr<LoadDataDelegate> delegate_;
    bool finish_ = false;
    bool success_ = false;
    BridgeValue receivedDic_ = BridgeValue::dictionary();
    int64_t loadType_ = 0;
    std::string receivedData_;
    int64_t loadCount_ = 0;
    std::shared_ptr<LoadView> loadView_;
    std::string loadUrl_;

    std::optional<std::string> extra_;
    bool extraFits_ = true;
    long status_ = 0;
    bool reported_ = false;
    // The running timer holds the request (and the overlay does until it has told it),
    // so a request nobody keeps lives until it has reported.
    std::weak_ptr<Timer> timer_;
    bool started_ = false;
    std::shared_ptr<PassportTransfer> transfer_;
};

}  // namespace stage::account
