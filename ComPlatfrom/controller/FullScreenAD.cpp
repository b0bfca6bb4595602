/*
 * Builds a fixed-size panel with a picture and a button bar over a veil, pops it in when the view
 * appears and leaves the closing to its delegate. The views are created once by
 * createPortraitAndLandscape, while layOut holds all the geometry and runs again on each rotation.
 * layOut expects an unscaled panel, so the scale is applied after it, both on loading and on
 * turning.
 */
#include "ComPlatfrom/controller/FullScreenAD.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/PanelPopIn.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"

namespace stage::account {

namespace {
// Also the side of the square close button at the bar's right end.
constexpr double kAdBarHeight = 57;
}  // namespace

std::shared_ptr<FullScreenAD> FullScreenAD::create() { return std::shared_ptr<FullScreenAD>(new FullScreenAD()); }

void FullScreenAD::viewDidLoad() {
    const Size screen = CommonFunc::getScreenSize();
    // The veil must exist before the next call, because layOut sets its frame.
    bgView_ = PanelPopIn::addVeil(*view(), screen);
    createPortraitAndLandscape(screen);
    // Starts the panel at nothing, ready for popIn in viewDidAppear.
    mainView_->setTransform(Transform::scale(0, 0));
}

void FullScreenAD::createPortraitAndLandscape(Size screen) {
    mainView_ = View::create(Rect(0, 0, kPanelWidth, kPanelHeight));
    mainView_->setBackgroundColor(Color::rgb(36, 39, 41));
    mainView_->setCornerRadius(10);
    mainView_->setClipsToBounds(true);
    view()->addSubview(mainView_);
    picture_ = ImageView::create(Rect());
    picture_->setTag(kPictureTag);
    mainView_->addSubview(picture_);
    bar_ = View::create(Rect());
    bar_->setTag(kBarTag);
    bar_->setBackgroundColor(Color::rgb(20, 21, 27));
    bar_->setAlpha(0.8);
    mainView_->addSubview(bar_);

    std::weak_ptr<Controller> weak = weak_from_this();
    toggle_ = Button::create();
    toggle_->setImage(CommonFunc::getBundleImageByName("yjselectip.png"));
    toggle_->setImage(CommonFunc::getBundleImageByName("yjselecttipdown.png"), ControlState::Selected);
    toggle_->setTag(kToggleTag);
    toggle_->addTarget([weak](Button&) {
        if (auto self = std::static_pointer_cast<FullScreenAD>(weak.lock())) self->clickTip();
    });
    bar_->addSubview(toggle_);
    close_ = Button::create();
    close_->setImage(CommonFunc::getBundleImageByName("yjcancel.png"));
    close_->setTag(kCloseTag);
    close_->addTarget([weak](Button&) {
        if (auto self = std::static_pointer_cast<FullScreenAD>(weak.lock())) self->clickCancel();
    });
    bar_->addSubview(close_);
    layOut(screen);
}

void FullScreenAD::layOut(Size screen) {
    mainView_->setBounds(Rect(0, 0, kPanelWidth, kPanelHeight));
    mainView_->setCenter(Point(screen.width / 2, screen.height / 2));
    bgView_->setFrame(Rect(0, 0, screen.width, screen.height));
    // A square screen takes the portrait picture.
    const bool landscape = screen.width > screen.height;
    picture_->setImage(CommonFunc::getBundleImageByName(landscape ? "yjadtemplate2.png" : "yjadtemplate1.png"));
    // The landscape picture leaves a margin of 10 on each side of the 535 by 360 panel.
    picture_->setBounds(landscape ? Rect(0, 0, 515, 340) : Rect(0, 0, 340, 515));
    picture_->setCenter(Point(kPanelWidth / 2, kPanelHeight / 2));
    bar_->setFrame(Rect(0, kPanelHeight - kAdBarHeight, kPanelWidth, kAdBarHeight));
    // Cleared first so that sizeToFit measures the image afresh; the width is then kept while the
    // height is stretched to the bar, which gives a taller touch area.
    toggle_->setFrame(Rect());
    toggle_->sizeToFit();
    toggle_->setFrame(Rect(15, 0, toggle_->bounds().size.width, kAdBarHeight));
    close_->setFrame(Rect(kPanelWidth - kAdBarHeight, 0, kAdBarHeight, kAdBarHeight));
}

void FullScreenAD::viewDidAppear() { PanelPopIn::popIn(bgView_, mainView_); }

// The choice lives only in the button's selected state; nothing else in this class reads it.
void FullScreenAD::clickTip() { toggle_->setSelected(!toggle_->isSelected()); }

// Removes nothing itself; without a delegate the tap has no effect.
void FullScreenAD::clickCancel() {
    if (delegate_) delegate_->closeADView();
}

bool FullScreenAD::shouldAutorotate() { return SaveLoginInfo::shareInstance()->autoRotate(); }

int FullScreenAD::preferredInterfaceOrientationForPresentation() {
    return static_cast<int>(SaveLoginInfo::shareInstance()->orientation());
}

void FullScreenAD::willRotateToInterfaceOrientation(int, double duration) {
    // Bounds and centre are laid out without a scale, and the adapt coefficient for the new screen
    // goes back on afterwards.
    mainView_->setTransform(Transform::identity());
    std::weak_ptr<Controller> weak = weak_from_this();
    View::animate(duration, [weak]() {
        auto self = std::static_pointer_cast<FullScreenAD>(weak.lock());
        if (!self) return;
        // The screen size for the orientation the interface reports now.
        self->layOut(CommonFunc::getScreenSize());
        const double k = CommonFunc::getAdaptCoefficient();
        self->mainView_->setTransform(Transform::scale(k, k));
    });
}

}  // namespace stage::account
