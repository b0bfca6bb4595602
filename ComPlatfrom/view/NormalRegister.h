#pragma once
// The first step of registering (or, with a session open, binding) a phone number: the
// number is checked and an SMS code requested for it; the code screen then opens over
// this one. A link shows the privacy terms page.
#include "ComPlatfrom/view/AccountVerify.h"
#include "ComPlatfrom/view/FormScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class NormalRegisterDelegate {
public:
    virtual ~NormalRegisterDelegate() = default;
    // None: the player went back; a view: the registration or binding finished further on.
    virtual void cancleNormalRegister(const ViewPtr& view) = 0;
};

class NormalRegister : public FormScreen, public AccountVerifyDelegate {
public:
    static constexpr int kAccountVerifyTag = 5072;
    static constexpr int kPrivacyPageTag = 5077;
    static constexpr int kPrivacyCloseTag = 5078;
    static constexpr int64_t kCodeType = 1;

    static std::shared_ptr<NormalRegister> create();
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<NormalRegisterDelegate>& delegate) { delegate_ = delegate; }

    void clickconfirmButton();
    void clickPrivacyPolicy();
    void clickCancel();
    void cancleAccountVerify(const ViewPtr& view) override;
    void runOrientation(int64_t orientation, Size size) override;

    // The privacy terms page: https, or http to this machine; false keeps the old one.
    static bool setPrivacyPageUrl(const std::string& url);
    static std::string privacyPageUrl();
    // The game's "PrivacyPageURL" from its Info.plist, when present.
    static void readSettings();

protected:
    bool answersType(int64_t type) const override { return type == kCodeType; }
    std::string failureText(int64_t) const override { return "联网失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;
    void passUp(const ViewPtr& view) override;

private:
    explicit NormalRegister(const Rect& frame) : FormScreen(frame) {}
    void build();
    std::weak_ptr<NormalRegisterDelegate> delegate_;
};

}  // namespace stage::account
