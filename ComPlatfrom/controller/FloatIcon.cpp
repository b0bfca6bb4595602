/*
 * Drives a draggable icon that sits in a small window and widens that window to slide out one menu
 * item. A tap enters through clickMenu, which first undoes a half-hidden state and then lets
 * runMenuAction toggle the menu. A drag enters through locationChange, which does not move the
 * window while the menu is open or moving. clickFloatWindow_, runAction_ and halfHide_ carry the
 * state between these paths, and a delayed request half hides the resting icon or closes the open
 * menu. endTimer and modifyFrame both read clickFloatWindow_ to choose their branch, so the moment
 * at which runMenuAction changes that flag matters.
 */
#include "ComPlatfrom/controller/FloatIcon.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"

namespace stage::account {

namespace {
// Selector and argument together identify a delayed request, so cancelling needs the same pair
// that was used for scheduling.
const char* const kRetractSelector = "retractFloatWindow";
const char* const kRotatedSelector = "rotated";
const char* const kHideArgument = "hide";
const char* const kRetractArgument = "retract";
// Added to the button's width to place the item's centre, so it is measured to the centre and not
// to the item's edge.
constexpr double kItemGap = 30;
}  // namespace

std::shared_ptr<FloatIcon> FloatIcon::create(std::shared_ptr<Window> window, Point ratio) {
    std::shared_ptr<FloatIcon> icon(new FloatIcon());
    icon->window_ = window;
    icon->scaleRatio_ = ratio;
    return icon;
}

// Drops the requests still queued under this object's address.
FloatIcon::~FloatIcon() { MainLoop::main().cancelPreviousPerformRequests(this); }

// Null until the view is loaded, so callers check the result before using it.
std::shared_ptr<Button> FloatIcon::menuItem() const {
    return isViewLoaded() ? std::dynamic_pointer_cast<Button>(const_cast<FloatIcon*>(this)->view()->viewWithTag(kMenuItemTag))
                          : nullptr;
}

void FloatIcon::viewDidLoad() {
    std::shared_ptr<Window> win = window();
    view()->setBackgroundColor(Color::clear());
    // Kept as the closed size: judgeborder clamps with it and modifyFrame returns to it, so it has
    // to be read before a menu widens the window.
    originalFrame_ = win ? win->frame() : view()->frame();
    orientation_ = Environment::shared().statusBarOrientation();
    clickFloatWindow_ = runAction_ = halfHide_ = false;
    dockLeft_ = scaleRatio_.x < 0.5;

    // The handlers hold the controller weakly, because it owns the button that keeps them and a
    // strong capture would form a cycle.
    std::weak_ptr<Controller> weak = weak_from_this();
    auto item = Button::create();
    item->setImage(CommonFunc::getBundleImageByName("yjitem0.png"));
    item->sizeToFit();
    item->addTarget([weak](Button&) {
        if (auto self = std::static_pointer_cast<FloatIcon>(weak.lock())) self->clickMenuItem();
    });
    item->setTag(kMenuItemTag);
    const Rect b = view()->bounds();
    item->setCenter(Point(b.midX(), b.midY()));
    // The item waits transparent and is added before the button, so it lies beneath it.
    // modifyFrame centres it on the button again before it slides out.
    item->setAlpha(0);
    view()->addSubview(item);

    menuButton_ = Button::create();
    menuButton_->setImage(CommonFunc::getBundleImageByName("yjfloatwindow.png"));
    menuButton_->sizeToFit();
    menuButton_->addTarget([weak](Button&) {
        auto self = std::static_pointer_cast<FloatIcon>(weak.lock());
        if (!self) return;
        // The release that ends a drag also reaches the button as a tap; the flag uses up that one
        // tap so the menu stays shut.
        if (self->swallowTap_) {
            self->swallowTap_ = false;
            return;
        }
        self->clickMenu();
    });
    view()->addSubview(menuButton_);
    pan_ = PanGestureRecognizer::create([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<FloatIcon>(weak.lock())) self->locationChange(static_cast<PanGestureRecognizer&>(g));
    });
    menuButton_->addGestureRecognizer(pan_);

    size_ = Environment::shared().screenSize();
    if (win) {
        const Rect f = win->frame();
        // The ratio applies to the free space, the screen size less the window size, which is the
        // inverse of getWindowRatio. On a 480 wide screen a 60 wide window with ratio 0.5 gets x =
        // 420 * 0.5 = 210.
        win->setFrame(Rect((size_.width - f.size.width) * scaleRatio_.x, (size_.height - f.size.height) * scaleRatio_.y,
                           f.size.width, f.size.height));
        win->setAlpha(0);
    }
}

void FloatIcon::viewDidAppear() {
    std::shared_ptr<Window> win = window();
    // A window the platform is already fading out (a logout) keeps that fade.
    if (!win || win->hasAnimations()) return;
    std::weak_ptr<Controller> weak = weak_from_this();
    // The rest period is counted from the end of the fade, not from its start.
    View::animate(kFadeIn, [win]() { win->setAlpha(1); },
                  [weak](bool) {
                      if (auto self = std::static_pointer_cast<FloatIcon>(weak.lock())) self->startTimer(true);
                  });
}

void FloatIcon::scheduleRetract(const std::string& argument, double delay) {
    std::weak_ptr<Controller> weak = weak_from_this();
    MainLoop::main().performAfterDelay(this, kRetractSelector, argument, delay, [weak, argument]() {
        if (auto self = std::static_pointer_cast<FloatIcon>(weak.lock())) self->retractFloatWindow(argument);
    });
}

void FloatIcon::startTimer(bool hide) {
    endTimer();
    if (hide)
        scheduleRetract(kHideArgument, kHideDelay);
    else
        scheduleRetract(kRetractArgument, kRetractDelay);
}

// Cancels only the request that belongs to the current state: the closing one while the menu is
// open, the hiding one otherwise. Call it before clickFloatWindow_ changes, or the pending request
// is missed.
void FloatIcon::endTimer() {
    MainLoop::main().cancelPreviousPerformRequests(this, kRetractSelector,
                                                   clickFloatWindow_ ? kRetractArgument : kHideArgument);
}

void FloatIcon::moveIconBy(double dx) {
    const Point c = menuButton_->center();
    menuButton_->setCenter(Point(c.x + dx, c.y));
}

void FloatIcon::retractFloatWindow(const std::string& argument) {
    endTimer();
    // The closing request goes through the same toggle as a tap; since the menu is open by then,
    // the toggle closes it.
    if (argument != kHideArgument) {
        runMenuAction();
        return;
    }
    halfHide_ = true;
    // Half the button's width towards the docked edge, so half of it leaves the window.
    // popupFloatWindow applies the same shift with the opposite sign, and the two must stay equal
    // or the button drifts.
    const double shift = menuButton_->bounds().size.width / 2 * (dockLeft_ ? -1 : 1);
    View::animate(kHalfHide, [this, shift]() {
        menuButton_->setAlpha(0.5);
        moveIconBy(shift);
    });
}

void FloatIcon::popupFloatWindow(bool animated) {
    const double shift = menuButton_->bounds().size.width / 2 * (dockLeft_ ? 1 : -1);
    // A drag needs the whole icon at once, so this path skips the animation and does not open the
    // menu.
    if (!animated) {
        halfHide_ = false;
        menuButton_->setAlpha(1);
        moveIconBy(shift);
        return;
    }
    std::weak_ptr<Controller> weak = weak_from_this();
    View::animate(
        kHalfHide,
        [this, shift]() {
            menuButton_->setAlpha(1);
            moveIconBy(shift);
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<FloatIcon>(weak.lock());
            if (!self) return;
            // The menu opens only after the button is back in place, because runMenuAction uses
            // the button's centre as the item's starting point.
            self->halfHide_ = false;
            self->runMenuAction();
        });
}

void FloatIcon::locationChange(PanGestureRecognizer& pan) {
    if (pan.state() == GestureRecognizer::State::Ended) {
        // Set ahead of the early return below, so a drag made while the menu is open does not
        // count as a tap either.
        swallowTap_ = true;
        // Only for the button's end of this same touch.
        std::weak_ptr<Controller> weak = weak_from_this();
        MainLoop::main().post([weak]() {
            if (auto self = std::static_pointer_cast<FloatIcon>(weak.lock())) self->swallowTap_ = false;
        });
    }
    if (runAction_ || clickFloatWindow_) return;
    endTimer();
    if (halfHide_) popupFloatWindow(false);
    const Point t = pan.translationInView(view().get());
    switch (pan.state()) {
    case GestureRecognizer::State::Began: startPan_ = t; break;
    case GestureRecognizer::State::Changed: moveFloatWindow(t); break;
    case GestureRecognizer::State::Ended:
        adjustFloatWindow();
        startTimer(true);
        break;
    default: break;
    }
}

void FloatIcon::moveFloatWindow(Point translation) {
    std::shared_ptr<Window> win = window();
    if (!win) return;
    const Point c = win->center();
    // The translation counts from the start of the drag, so only the step since the last call is
    // added: after 12, a value of 20 moves the window by 8.
    win->setCenter(Point(c.x + translation.x - startPan_.x, c.y + translation.y - startPan_.y));
    startPan_ = translation;
    judgeborder();
}

// Keeps the centre at least half the closed size away from each screen edge. With a 60 wide window
// on a 480 wide screen, x stays between 30 and 450.
void FloatIcon::judgeborder() {
    std::shared_ptr<Window> win = window();
    if (!win) return;
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation_);
    const double ow = originalFrame_.size.width, oh = originalFrame_.size.height;
    Point c = win->center();
    if (c.x < ow / 2)
        c.x = ow / 2;
    else if (c.x > screen.width - ow / 2)
        c.x = screen.width - ow / 2;
    if (c.y < oh / 2)
        c.y = oh / 2;
    else if (c.y > screen.height - oh / 2)
        c.y = screen.height - oh / 2;
    win->setCenter(c);
}

void FloatIcon::adjustFloatWindow() {
    std::shared_ptr<Window> win = window();
    if (!win) return;
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation_);
    const double w = win->frame().size.width;
    Point c = win->center();
    // The exact middle counts as left. Only x changes, so the icon keeps the height at which it
    // was dropped.
    dockLeft_ = c.x <= screen.width / 2;
    c.x = dockLeft_ ? w / 2 : screen.width - w / 2;
    View::animate(kDock, [win, c]() { win->setCenter(c); });
}

void FloatIcon::clickMenu() {
    if (runAction_) return;
    // Blocks further taps and drags until the completion in runMenuAction clears it, which also
    // covers the time spent popping up.
    runAction_ = true;
    endTimer();
    if (halfHide_)
        popupFloatWindow(true);
    else
        runMenuAction();
}

void FloatIcon::runMenuAction() {
    std::shared_ptr<Button> item = menuItem();
    if (!item) return;
    const bool opening = !clickFloatWindow_;
    // The window grows before the item slides out and shrinks only after it has slid back;
    // otherwise the item would move outside the window.
    if (opening) modifyFrame();
    const double bw = menuButton_->bounds().size.width, bh = menuButton_->bounds().size.height;
    // For a 50 wide button the item's centre lands at 80 when docked left and at 110 - 50 - 30 =
    // 30 when docked right.
    const Point open(dockLeft_ ? bw + kItemGap : kMenuWidth - bw - kItemGap, bh / 2);
    // Read after modifyFrame, which may have moved the button within the widened window.
    const Point home = menuButton_->center();
    std::weak_ptr<Controller> weak = weak_from_this();
    View::animateSpring(
        kMenuSpring, 0, 0.5, 0.5,
        [item, opening, open, home]() {
            item->setCenter(opening ? open : home);
            item->setAlpha(opening ? 1 : 0);
        },
        [weak, opening](bool) {
            auto self = std::static_pointer_cast<FloatIcon>(weak.lock());
            if (!self) return;
            if (opening) {
                self->clickFloatWindow_ = true;
                self->startTimer(false);
            } else {
                // modifyFrame must still see the flag set, or it would widen the window instead of
                // shrinking it.
                self->modifyFrame();
                self->clickFloatWindow_ = false;
                self->startTimer(true);
            }
            self->runAction_ = false;
        });
}

void FloatIcon::modifyFrame() {
    std::shared_ptr<Window> win = window();
    std::shared_ptr<Button> item = menuItem();
    if (!win || !item) return;
    const bool opening = !clickFloatWindow_;
    const double ow = originalFrame_.size.width, oh = originalFrame_.size.height;
    const double bw = menuButton_->bounds().size.width;
    Rect f = win->frame();
    if (!dockLeft_) {
        // A right-docked window grows to the left so that its right edge stays put. With a closed
        // width and button of 50 at x = 270, d is 60 and x becomes 210; the button's centre moves
        // to 85 inside, which is still 295 on screen.
        const double d = kMenuWidth - ow;
        if (opening) {
            f.origin.x -= d;
            menuButton_->setCenter(Point(kMenuWidth - bw / 2, f.size.height / 2));
        } else {
            f.origin.x += d;
            menuButton_->setCenter(Point(ow / 2, oh / 2));
        }
    }
    item->setCenter(menuButton_->center());
    item->setHidden(!opening);
    f.size = Size(opening ? kMenuWidth : ow, oh);
    win->setFrame(f);
    view()->setFrame(Rect(0, 0, f.size.width, f.size.height));
}

void FloatIcon::clickMenuItem() {
    endTimer();
    runMenuAction();
    if (!delegate_) return;
    // The window still has its open width here, but a docked icon gives the same horizontal ratio
    // for either width: 0 at the left edge and 1 at the right.
    scaleRatio_ = getWindowRatio();
    delegate_->closeFloatIcon(scaleRatio_);
}

Point FloatIcon::getWindowRatio() const {
    std::shared_ptr<Window> win = window();
    if (!win) return scaleRatio_;
    const Rect f = win->frame();
    const Point c(f.midX(), f.midY());
    const double spanX = size_.width - f.size.width, spanY = size_.height - f.size.height;
    // A window as wide as the screen has one place only.
    return Point(spanX != 0 ? (c.x - f.size.width / 2) / spanX : 0, spanY != 0 ? (c.y - f.size.height / 2) / spanY : 0);
}

void FloatIcon::willRotateToInterfaceOrientation(int orientation, double duration) {
    std::shared_ptr<Window> win = window();
    if (!win) return;
    // Taken before the turn, while the window frame and size_ still describe the same orientation.
    const Point ratio = getWindowRatio();
    win->setAlpha(0);
    std::weak_ptr<Controller> weak = weak_from_this();
    MainLoop::main().performAfterDelay(this, kRotatedSelector, "", duration, [weak, ratio, orientation]() {
        auto self = std::static_pointer_cast<FloatIcon>(weak.lock());
        std::shared_ptr<Window> w = self ? self->window() : nullptr;
        if (!w) return;
        const Size screen = Environment::shared().screenSize();
        Rect f = w->frame();
        // Makes the longer side the width before the new position is worked out from it.
        if (f.size.width < f.size.height) std::swap(f.size.width, f.size.height);
        w->setFrame(f);
        w->setCenter(Point(ratio.x * (screen.width - f.size.width) + f.size.width / 2,
                           ratio.y * (screen.height - f.size.height) + f.size.height / 2));
        // Updated together once the turn is over, so later ratios and border checks use the new
        // screen.
        self->size_ = screen;
        self->orientation_ = orientation;
        View::animate(kRotationFade, [w]() { w->setAlpha(1); });
    });
}

}  // namespace stage::account
