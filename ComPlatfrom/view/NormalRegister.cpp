/*
 * Builds the phone number form and moves it on once the server accepts the number. The confirm
 * button sends the number through the base class; a good reply lands in replySucceeded, which
 * opens AccountVerify as a child with this screen as its delegate. What the child reports comes
 * back through cancleAccountVerify, while passUp and reportBack tell the opener through one
 * callback, with a view or with null. The privacy page address is one value for the whole process,
 * read when the link is tapped.
 */
#include "ComPlatfrom/view/NormalRegister.h"

#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/WebPlaceholder.h"
#include "ComPlatfrom/load/PassportUrl.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

namespace stage::account {

namespace {
// Created on the first call, so it is usable whatever order other statics start in; it stays empty
// until an address is accepted.
std::string& privacyPageAddress() {
    static std::string url;
    return url;
}

// A 44-point square against the right edge: a page 320 wide puts its left side at 276.
Rect privacyCloseFrame(double pageWidth) { return Rect(pageWidth - 44, 5, 44, 44); }
}  // namespace

bool NormalRegister::setPrivacyPageUrl(const std::string& url) {
    // The page is shown in the platform's own window: only addresses nobody can swap.
    if (!PassportUrl::isSafeBaseUrl(url)) {
        log("VADedAdedivuz: the privacy page address must be https (http only to this machine); kept the old one");
        return false;
    }
    privacyPageAddress() = url;
    return true;
}

std::string NormalRegister::privacyPageUrl() { return privacyPageAddress(); }

void NormalRegister::readSettings() {
    const ValueMap info = FileUtils::getInstance()->getValueMapFromFile("Info.plist");
    const auto page = info.find("PrivacyPageURL");
    // Goes through the same check as a direct call, so a refused entry leaves the earlier address
    // in place.
    if (page != info.end()) setPrivacyPageUrl(page->second.asString());
}

std::shared_ptr<NormalRegister> NormalRegister::create() {
    std::shared_ptr<NormalRegister> screen(new NormalRegister(screenFrame()));
    screen->build();
    screen->initKeyboardNotification();
    return screen;
}

void NormalRegister::build() {
    const bool binding = VADedAdedivuz::sharedVADedAdedivuz()->getIsLogined();
    buildFrame(260, binding ? "绑定" : "注册");
    std::shared_ptr<TextField> phone = addPhoneField();

    auto privacy = Button::create();
    privacy->setTitle("用户隐私条款", Font::system(14), Color::rgb(4, 204, 136));
    // sizeToFit has to come first, as the fitted size becomes the link's frame, 15 below the phone
    // field.
    privacy->sizeToFit();
    const Size size = privacy->bounds().size;
    privacy->setFrame(Rect(phone->frame().minX(), phone->frame().maxY() + 15, size.width, size.height));
    privacy->addTarget(action(&NormalRegister::clickPrivacyPolicy));
    mainView_->addSubview(privacy);

    addOkButton(30, action(&NormalRegister::clickconfirmButton));
}


void NormalRegister::clickconfirmButton() { sendPhoneNumber(kCodeType); }

void NormalRegister::replySucceeded(int64_t, const BridgeValue&) {
    std::shared_ptr<AccountVerify> verify = AccountVerify::create(firstField_->text());
    verify->setDelegate(selfAs<NormalRegister>());
    openChild(verify, kAccountVerifyTag);
}

void NormalRegister::cancleAccountVerify(const ViewPtr& view) { childReturned(view); }

void NormalRegister::passUp(const ViewPtr& view) {
    if (std::shared_ptr<NormalRegisterDelegate> delegate = delegate_.lock()) delegate->cancleNormalRegister(view);
}

bool NormalRegister::reportBack() {
    return handOver(delegate_, [](NormalRegisterDelegate& opener) { opener.cancleNormalRegister(nullptr); });
}

void NormalRegister::clickPrivacyPolicy() {
    endEditing();
    // A second tap while the page is up adds nothing, so the tag finds a single page.
    if (viewWithTag(kPrivacyPageTag)) return;
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<WebPlaceholder> page = WebPlaceholder::create(Rect(0, 0, screen.width, screen.height));
    const std::string url = privacyPageUrl();
    if (url.empty()) log("VADedAdedivuz: no privacy page address is set");
    page->loadURL(url);
    page->setTag(kPrivacyPageTag);
    addSubview(page);

    auto close = Button::create();
    close->setImage(CommonFunc::getBundleImageByName("yjcancel.png"));
    close->sizeToFit();
    close->setFrame(privacyCloseFrame(page->bounds().size.width));
    close->setTag(kPrivacyCloseTag);
    close->addTarget(action(&NormalRegister::clickCancel));
    page->addSubview(close);
}

void NormalRegister::clickCancel() {
    // The close button is a subview of the page and leaves with it; with no page open nothing
    // happens.
    if (std::shared_ptr<View> page = viewWithTag(kPrivacyPageTag)) {
        page->removeAllAnimations();
        page->removeFromSuperview();
    }
}

void NormalRegister::runOrientation(int64_t orientation, Size size) {
    FormScreen::runOrientation(orientation, size);
    std::shared_ptr<View> page = viewWithTag(kPrivacyPageTag);
    if (!page) return;
    // Both frames were computed from the old screen size, so the page and then its button are laid
    // out again.
    page->setFrame(Rect(0, 0, size.width, size.height));
    if (std::shared_ptr<View> close = page->viewWithTag(kPrivacyCloseTag)) close->setFrame(privacyCloseFrame(size.width));
}

}  // namespace stage::account
