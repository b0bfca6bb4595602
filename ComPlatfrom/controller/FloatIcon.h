#pragma once
// The floating menu icon over the game, in a small window of its own: dragged anywhere,
// docked to the nearer side edge on release, half hidden after 3 seconds of rest, and
// opening a one-item menu on a tap that closes by itself after 5 seconds. The item hands
// the icon's position ratio to the platform, which opens the personal centre.
#include "ComPlatfrom/kit/Controller.h"

#include <memory>

namespace stage::account {

class Button;
class PanGestureRecognizer;
class Window;

class FloatIconDelegate {
public:
    virtual ~FloatIconDelegate() = default;
    virtual void closeFloatIcon(Point ratio) = 0;
};

class FloatIcon : public Controller {
public:
    static constexpr int kMenuItemTag = 5075;
    static constexpr double kMenuWidth = 110;
    static constexpr double kFadeIn = 0.3;
    static constexpr double kHideDelay = 3.0;
    static constexpr double kRetractDelay = 5.0;
    static constexpr double kHalfHide = 0.15;
    static constexpr double kDock = 0.2;
    static constexpr double kMenuSpring = 0.3;
    static constexpr double kRotationFade = 1.0;

    // `window` is the icon's own window, at the origin with the closed size; held weakly
    // (the window holds this controller).
    static std::shared_ptr<FloatIcon> create(std::shared_ptr<Window> window, Point ratio);
    ~FloatIcon() override;
    void setDelegate(std::shared_ptr<FloatIconDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<Button>& mMenuButton() const { return menuButton_; }
    std::shared_ptr<Button> menuItem() const;
    bool mClickFloatWindow() const { return clickFloatWindow_; }
    bool mRunAction() const { return runAction_; }
    bool mDockLeft() const { return dockLeft_; }
    bool mHalfHide() const { return halfHide_; }
    Point mScaleRatio() const { return scaleRatio_; }
    Size mSize() const { return size_; }
    int mOrientation() const { return orientation_; }
    const Rect& mOriginalFrame() const { return originalFrame_; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void startTimer(bool hide);
    void endTimer();
    void retractFloatWindow(const std::string& argument);
    void popupFloatWindow(bool animated);
    void locationChange(PanGestureRecognizer& pan);
    void moveFloatWindow(Point translation);
    void judgeborder();
    void adjustFloatWindow();
    void clickMenu();
    void runMenuAction();
    void modifyFrame();
    void clickMenuItem();
    Point getWindowRatio() const;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    FloatIcon() = default;
    std::shared_ptr<Window> window() const { return window_.lock(); }
    void scheduleRetract(const std::string& argument, double delay);
    void moveIconBy(double dx);

    std::weak_ptr<Window> window_;
    std::shared_ptr<FloatIconDelegate> delegate_;
    std::shared_ptr<Button> menuButton_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    Rect originalFrame_;
    Point startPan_;
    int orientation_ = 4;
    Size size_;
    bool clickFloatWindow_ = false;
    bool runAction_ = false;
    bool dockLeft_ = true;
    bool halfHide_ = false;
    Point scaleRatio_;
    // A drag ends with the touch still on the icon: that touch is not a tap.
    bool swallowTap_ = false;
};

}  // namespace stage::account
