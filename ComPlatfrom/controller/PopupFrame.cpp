/*
 * Builds a small banner above the visible screen and runs it through a chain of two animations.
 * viewDidLoad lays out the banner and its contents, then startTimeline slides it in; the
 * completion of the slide starts the delayed fade, and the completion of the fade removes the
 * banner and tells the delegate. topView_ is the state these steps share with the rotation
 * handler, which recentres the banner while leaving its height on the screen alone.
 */
#include "ComPlatfrom/controller/PopupFrame.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"

namespace stage::account {

namespace {
// The three times add up to 3.6 seconds from the start of the slide to the end of the fade.
constexpr double kBannerSlide = 0.3;
constexpr double kBannerStay = 3.0;
constexpr double kBannerFade = 0.3;
// The centre of the shown banner: at 95 high it spans y 30 to 125.
constexpr double kBannerShownY = 77.5;
}  // namespace

std::shared_ptr<PopupFrame> PopupFrame::create() { return std::shared_ptr<PopupFrame>(new PopupFrame()); }

void PopupFrame::viewDidLoad() {
    const Size screen = CommonFunc::getScreenSize();
    topView_ = View::create(Rect(0, 0, 220, 95));
    // The mirrored centre, -77.5, puts the banner at y -125 to -30, wholly above the top edge
    // before it slides in.
    topView_->setCenter(Point(screen.width / 2, -kBannerShownY));
    topView_->setClipsToBounds(true);
    topView_->setBackgroundColor(Color::rgb(37, 38, 42, 0.9));
    topView_->setCornerRadius(10);
    topView_->setAlpha(0);
    view()->addSubview(topView_);

    auto avatar = ImageView::create(CommonFunc::getPhotoUIImage());
    const Size avatarSize = avatar->bounds().size;
    // The position uses the unscaled width, and the scale then shrinks about the centre: an avatar
    // 100 wide is centred at x 50 and drawn from 15 to 85, clear of the labels at 90.
    avatar->setCenter(Point(avatarSize.width / 2, 47.5));
    avatar->setTransform(Transform::scale(0.7, 0.7));
    avatar->setCornerRadius(avatarSize.width / 2);
    avatar->setClipsToBounds(true);
    topView_->addSubview(avatar);
    auto ring = ImageView::create(CommonFunc::getBundleImageByName("yjiconframe.png"));
    // The ring is a child of the avatar, so its centre is in the avatar's unscaled coordinates and
    // it shrinks and clips with it.
    ring->setCenter(Point(avatarSize.width / 2, avatarSize.height / 2));
    avatar->addSubview(ring);

    const std::vector<std::shared_ptr<UserInfo>> accounts = SaveData::shareInstance()->getUserArray();
    // front() on an empty list is undefined, so no saved account gives an empty nickname.
    const std::string nickname = accounts.empty() ? std::string() : accounts.front()->mName();
    topView_->addSubview(Label::create(Rect(90, 25, 120, 16), nickname, Font::boldSystem(16), Color::rgb(180, 180, 180),
                                       TextAlignment::Left));
    topView_->addSubview(Label::create(Rect(90, 55, 110, 13), "欢迎回来!", Font::boldSystem(13),
                                       Color::rgb(136, 136, 136), TextAlignment::Left));

    startTimeline(screen.width);
}

void PopupFrame::startTimeline(double width) {
    // The completions hold neither the banner nor the screen: a view's animation that
    // held its own view would never be freed if the window went first.
    std::weak_ptr<View> weakBanner = topView_;
    std::weak_ptr<PopupFrame> weakSelf = std::static_pointer_cast<PopupFrame>(shared_from_this());
    View::animate(
        kBannerSlide,
        [this, width]() {
            topView_->setAlpha(1);
            topView_->setCenter(Point(width / 2, kBannerShownY));
        },
        [weakBanner, weakSelf](bool) {
            std::shared_ptr<View> banner = weakBanner.lock();
            // If the banner is already gone, the chain ends here and the delegate is not called.
            if (!banner) return;
            View::animate(kBannerFade, kBannerStay, AnimationCurve::Linear, [banner]() { banner->setAlpha(0); },
                          [weakBanner, weakSelf](bool) {
                              if (std::shared_ptr<View> fading = weakBanner.lock()) {
                                  fading->removeAllAnimations();
                                  fading->removeFromSuperview();
                              }
                              // The delegate is told even if the banner vanished during the fade,
                              // but not once the screen itself is gone.
                              std::shared_ptr<PopupFrame> self = weakSelf.lock();
                              if (self && self->delegate_) self->delegate_->closePopupFrame();
                          });
        });
}

bool PopupFrame::shouldAutorotate() { return SaveLoginInfo::shareInstance()->autoRotate(); }

int PopupFrame::preferredInterfaceOrientationForPresentation() {
    return static_cast<int>(SaveLoginInfo::shareInstance()->orientation());
}

void PopupFrame::willRotateToInterfaceOrientation(int orientation, double duration) {
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation);
    // The block holds the view rather than the controller. Only x changes: going from a width of
    // 375 to 667 moves the centre from 187.5 to 333.5.
    std::shared_ptr<View> banner = topView_;
    View::animate(duration, [banner, screen]() { banner->setCenter(Point(screen.width / 2, banner->center().y)); });
}

}  // namespace stage::account
