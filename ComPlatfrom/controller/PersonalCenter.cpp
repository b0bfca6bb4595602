/*
 * Shows the account panel in one of two layouts and runs the settings and registration forms
 * opened from it. quickAccount_ picks the layout: an account of type 1 gets a centred avatar and a
 * binding section, any other gets a settings button. The forms are placed on the root view and
 * found again by tag, and when one returns, the panel reads the saved account anew. After a
 * registration updateViewFormQuick turns the first layout into the second in place. container_
 * carries the position and the screen scale, while mainView_ inside it is what the form and
 * closing animations move.
 */
#include "ComPlatfrom/controller/PersonalCenter.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/PanelPopIn.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"

namespace stage::account {

namespace {

constexpr double kCentreWidth = 350;
constexpr double kAvatarScale = 0.85;
constexpr double kDelayDelete = 0.2;
const char* const kDelayDeleteSelector = "delayDelete";
const Color kCentreTitleGrey = Color::rgb(180, 180, 180);

// The account in use is the first saved one; with none the panel shows an empty nick.
std::shared_ptr<UserInfo> currentAccount() {
    const auto accounts = SaveData::shareInstance()->getUserArray();
    return accounts.empty() ? nullptr : accounts.front();
}

std::shared_ptr<Button> imageButton(const std::string& image) {
    auto button = Button::create();
    button->setImage(CommonFunc::getBundleImageByName(image));
    button->sizeToFit();
    return button;
}

}  // namespace

std::shared_ptr<PersonalCenter> PersonalCenter::create() { return std::shared_ptr<PersonalCenter>(new PersonalCenter()); }

// Both registrations use this object's address as their key, so they must go before the address
// becomes invalid.
PersonalCenter::~PersonalCenter() {
    PlatformNotificationCenter::defaultCenter().removeObserver(this);
    MainLoop::main().cancelPreviousPerformRequests(this);
}

void PersonalCenter::viewDidLoad() {
    const Size screen = CommonFunc::getScreenSize();
    bgView_ = PanelPopIn::addVeil(*view(), screen);
    std::shared_ptr<UserInfo> account = currentAccount();
    // With no saved account this is false, so the layout with the settings button is used.
    quickAccount_ = account && account->mType() == 1;
    createPortraitAndLandscape(screen, account ? account->mName() : std::string());
    container_->setTransform(Transform::scale(0, 0));

    // The observer is added only when loadUserImg returns true; otherwise the picture set during
    // construction stays.
    if (SaveLoginInfo::shareInstance()->loadUserImg()) {
        std::weak_ptr<Controller> weak = weak_from_this();
        PlatformNotificationCenter::defaultCenter().addObserver(
            this, SaveLoginInfo::kLoadPhotoImageNotification, [weak](const BridgeValue&) {
                if (auto self = std::static_pointer_cast<PersonalCenter>(weak.lock())) self->loadUserImgFinish();
            });
    }
}

void PersonalCenter::createPortraitAndLandscape(Size screen, const std::string& nick) {
    // Fixes the height for both nested views; updateViewFormQuick later switches them to the other
    // height.
    const double height = quickAccount_ ? kTemporaryFormHeight : kPhoneFormHeight;
    container_ = View::create(Rect(0, 0, kCentreWidth, height));
    container_->setTag(kContainerTag);
    // Clipping hides mainView_ when it is moved sideways out of the container.
    container_->setClipsToBounds(true);
    container_->setCenter(Point(screen.width / 2, screen.height / 2));
    view()->addSubview(container_);
    mainView_ = View::create(Rect(0, 0, kCentreWidth, height));
    mainView_->setBackgroundColor(Color::rgb(36, 39, 41));
    mainView_->setCornerRadius(10);
    mainView_->setClipsToBounds(true);
    container_->addSubview(mainView_);

    mainView_->addSubview(Label::create(Rect(0, 0, kCentreWidth, 44), "账号管理", Font::boldSystem(18), kCentreTitleGrey,
                                        TextAlignment::Center));
    std::weak_ptr<Controller> weak = weak_from_this();
    // Turns a member function into a button handler that holds the panel weakly, so the buttons do
    // not keep their own controller alive.
    auto action = [weak](void (PersonalCenter::*method)()) {
        return [weak, method](Button&) {
            if (auto self = std::static_pointer_cast<PersonalCenter>(weak.lock())) ((*self).*method)();
        };
    };
    auto close = Button::create(Rect(306, 0, 44, 44));
    close->setImage(CommonFunc::getBundleImageByName("yjcancel.png"));
    close->addTarget(action(&PersonalCenter::clickCancel));
    mainView_->addSubview(close);

    avatar_ = ImageView::create(CommonFunc::getPhotoUIImage());
    const Size avatarSize = avatar_->bounds().size;
    avatar_->setTag(kAvatarTag);
    // 175 is the middle of the 350 wide panel. The other layout moves the avatar to 95 to leave
    // room for the settings button at 255. Before scaling, the avatar's top edge is at 46, just
    // below the 44 high title.
    avatar_->setCenter(Point(quickAccount_ ? 175 : 95, avatarSize.height / 2 + 46));
    // Half the width as radius makes a square picture round.
    avatar_->setCornerRadius(avatarSize.width / 2);
    avatar_->setClipsToBounds(true);
    auto ring = ImageView::create(CommonFunc::getBundleImageByName("yjiconframe.png"));
    ring->setCenter(Point(avatarSize.width / 2, avatarSize.height / 2));
    avatar_->addSubview(ring);
    avatar_->setTransform(Transform::scale(kAvatarScale, kAvatarScale));
    mainView_->addSubview(avatar_);

    // As wide as the panel with centred text, so a new name can be set without measuring the label
    // again.
    nick_ = Label::create(Rect(0, 0, kCentreWidth, 20), nick, Font::boldSystem(14), kCentreTitleGrey, TextAlignment::Center);
    nick_->setTag(kNickTag);
    mainView_->addSubview(nick_);
    placeNickBelowAvatar();

    settings_ = imageButton("yjset.png");
    settings_->setTag(kSettingsButtonTag);
    settings_->setCenter(Point(255, settings_->bounds().size.height / 2 + 74));
    settings_->addTarget(action(&PersonalCenter::clickAccountButton));
    // Created in both layouts and merely hidden here, so that updateViewFormQuick can reveal it
    // later.
    settings_->setHidden(quickAccount_);
    mainView_->addSubview(settings_);

    if (!quickAccount_) return;
    // Relies on placeNickBelowAvatar having run, since the section hangs 15 below the nick.
    const Rect nickFrame = nick_->frame();
    bindSection_ = View::create(Rect(0, nickFrame.maxY() + 15, kCentreWidth, 110));
    bindSection_->setTag(kBindSectionTag);
    mainView_->addSubview(bindSection_);
    auto tip = Label::create(Rect(), "完善账号，保障账号安全", Font::system(15), Color::rgb(136, 136, 136),
                             TextAlignment::Left);
    tip->sizeToFit();
    tip->setCenter(Point(175, 10));
    bindSection_->addSubview(tip);
    // The two lines share the width left beside the tip. For a tip 170 wide each is (350 - 60 -
    // 170) / 2 = 60 long, with centres at 45 and 305, which leaves 15 between line and text and 15
    // to the panel's edge.
    const double rule = (kCentreWidth - 60 - tip->bounds().size.width) / 2;
    for (double x : {rule / 2 + 15, kCentreWidth - 15 - rule / 2}) {
        auto line = View::create(Rect(0, 0, rule, 1));
        line->setBackgroundColor(Color::rgb(23, 25, 31));
        line->setCenter(Point(x, tip->center().y));
        bindSection_->addSubview(line);
    }
    auto bind = imageButton("yjbindtel.png");
    // Puts the button's lower edge 20 above the bottom of the section: a 40 high button is centred
    // at 70 and ends at 90.
    bind->setCenter(Point(175, 110 - bind->bounds().size.height / 2 - 20));
    bind->addTarget(action(&PersonalCenter::clickRegisterButton));
    bindSection_->addSubview(bind);
}

// Follows the avatar's current centre, so call it after each move of the avatar.
void PersonalCenter::placeNickBelowAvatar() {
    const Point a = avatar_->center();
    nick_->setCenter(Point(a.x, a.y + avatar_->frame().size.height / 2 + 15));
}

void PersonalCenter::viewDidAppear() { PanelPopIn::popIn(bgView_, container_); }

void PersonalCenter::loadUserImgFinish() { avatar_->setImage(CommonFunc::getPhotoUIImage()); }

void PersonalCenter::clickCancel() { runEndAnimation(); }

void PersonalCenter::runEndAnimation() {
    // The closures own these views, so the animation can finish even if the controller goes away
    // meanwhile.
    std::shared_ptr<View> bg = bgView_, panel = mainView_;
    std::weak_ptr<Controller> weak = weak_from_this();
    View::animate(
        PanelPopIn::kDuration,
        [bg, panel]() {
            bg->setAlpha(0);
            // Shrinks to almost nothing because a scale of exactly zero has no inverse and may not
            // animate properly; the completion then sets the true zero.
            panel->setTransform(Transform::scale(0.0001, 0.0001));
        },
        [weak, panel](bool) {
            panel->setTransform(Transform::scale(0, 0));
            auto self = std::static_pointer_cast<PersonalCenter>(weak.lock());
            if (!self) return;
            // No observer outlives the panel, with or without a delegate.
            PlatformNotificationCenter::defaultCenter().removeObserver(self.get(), SaveLoginInfo::kLoadPhotoImageNotification);
            if (self->delegate_) self->delegate_->closePersonalCenter();
        });
}

void PersonalCenter::clickAccountButton() {
    std::shared_ptr<SetView> settings = SetView::create();
    settings->setTag(kSetViewTag);
    // The settings view reports back through cancleSetView.
    settings->setDelegate(std::static_pointer_cast<PersonalCenter>(shared_from_this()));
    const Rect b = view()->bounds();
    settings->setCenter(Point(b.midX(), b.midY()));
    view()->addSubview(settings);
    CommonFunc::enterNewViewAnimation(mainView_.get(), settings->mMainView().get());
}

// The picture and name may have changed in the settings, so both are read again before the panel
// returns.
void PersonalCenter::cancleSetView() {
    avatar_->setImage(CommonFunc::getPhotoUIImage());
    std::shared_ptr<UserInfo> account = currentAccount();
    nick_->setText(account ? account->mName() : std::string());
    if (auto settings = std::dynamic_pointer_cast<SetView>(view()->viewWithTag(kSetViewTag)))
        CommonFunc::backOldViewAnimation(mainView_.get(), settings->mMainView().get());
}

void PersonalCenter::clickRegisterButton() {
    std::weak_ptr<Controller> weak = weak_from_this();
    FormScreenReturns returns;
    returns.onView = [weak](const std::shared_ptr<View>& view) {
        if (auto self = std::static_pointer_cast<PersonalCenter>(weak.lock())) self->cancleNormalRegister(view);
    };
    OpenedFormScreen opened = FormScreens::open(FormScreenKind::NormalRegister, returns);
    // If no form could be opened, the panel stays as it is.
    if (!opened.screen) return;
    const Rect b = view()->bounds();
    opened.screen->setCenter(Point(b.midX(), b.midY()));
    opened.screen->setTag(kNormalRegisterTag);
    view()->addSubview(opened.screen);
    // Kept because the return animation needs the form's main view and a rotation needs its
    // callback.
    register_ = opened;
    CommonFunc::enterNewViewAnimation(mainView_.get(), opened.mainView.get());
}

// A null view means a return without a new account, so only the animation runs. Any other view
// leads to the new layout and then to the form's removal.
void PersonalCenter::cancleNormalRegister(const ViewPtr& view) {
    std::shared_ptr<View> entry = this->view()->viewWithTag(kNormalRegisterTag);
    if (!view) {
        if (entry && register_.mainView) CommonFunc::backOldViewAnimation(mainView_.get(), register_.mainView.get());
        return;
    }
    // Runs before the return animation, because it sets the frame of mainView_ directly and would
    // otherwise disturb a movement already begun.
    updateViewFormQuick();
    std::weak_ptr<Controller> weak = weak_from_this();
    // The form stays for 0.2 seconds so that it is still there while the return animation starts.
    MainLoop::main().performAfterDelay(this, kDelayDeleteSelector, "", kDelayDelete, [weak]() {
        if (auto self = std::static_pointer_cast<PersonalCenter>(weak.lock())) self->delayDelete();
    });
    CommonFunc::backOldViewAnimation(mainView_.get(), view.get());
}

void PersonalCenter::delayDelete() {
    MainLoop::main().cancelPreviousPerformRequests(this, kDelayDeleteSelector, "");
    if (std::shared_ptr<View> entry = view()->viewWithTag(kNormalRegisterTag)) {
        entry->removeAllAnimations();
        entry->removeFromSuperview();
    }
    // Releases the form's views and its rotation callback, so a later turn no longer reaches them.
    register_ = OpenedFormScreen{};
}

void PersonalCenter::updateViewFormQuick() {
    quickAccount_ = false;
    avatar_->setCenter(Point(95, avatar_->frame().size.height / 2 + 46));
    std::shared_ptr<UserInfo> account = currentAccount();
    nick_->setText(account ? account->mName() : std::string());
    placeNickBelowAvatar();
    settings_->setHidden(false);
    // The section exists only if the panel was built for a type 1 account.
    if (bindSection_) bindSection_->setHidden(true);
    const Size screen = CommonFunc::getScreenSize();
    const double k = CommonFunc::getAdaptCoefficient();
    // The container's size is set unscaled, then the scale goes back on.
    container_->setTransform(Transform::identity());
    container_->setFrame(Rect(0, 0, kCentreWidth, kPhoneFormHeight));
    container_->setCenter(Point(screen.width / 2, screen.height / 2));
    // Places the panel one full width to the left, outside the clipping container, ready for the
    // return animation that cancleNormalRegister starts next.
    mainView_->setFrame(Rect(-kCentreWidth, 0, kCentreWidth, kPhoneFormHeight));
    container_->setTransform(Transform::scale(k, k));
}

bool PersonalCenter::shouldAutorotate() { return SaveLoginInfo::shareInstance()->autoRotate(); }

int PersonalCenter::preferredInterfaceOrientationForPresentation() {
    return static_cast<int>(SaveLoginInfo::shareInstance()->orientation());
}

void PersonalCenter::willRotateToInterfaceOrientation(int orientation, double duration) {
    // Asks for the size of the orientation being turned to, as the interface may not report it
    // yet.
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation);
    const Point middle(screen.width / 2, screen.height / 2);
    // Both lookups give null when the form is not open, and the closure tests for that.
    auto settings = std::dynamic_pointer_cast<SetView>(view()->viewWithTag(kSetViewTag));
    std::shared_ptr<View> entry = view()->viewWithTag(kNormalRegisterTag);
    OpenedFormScreen opened = register_;
    std::shared_ptr<View> bg = bgView_, container = container_;
    // Captures copies of the pointers rather than the controller, so it does not depend on the
    // controller's lifetime.
    View::animate(duration, [=]() {
        container->setCenter(middle);
        bg->setFrame(Rect(0, 0, screen.width, screen.height));
        if (settings) {
            settings->setCenter(middle);
            settings->runOrientation(orientation, screen);
        }
        if (entry) {
            entry->setCenter(middle);
            // The callback may be empty, and calling an empty function object would throw.
            if (opened.runOrientation) opened.runOrientation(orientation, screen);
        }
    });
}

}  // namespace stage::account
