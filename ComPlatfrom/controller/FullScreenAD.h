/*
 * Declares the advertisement screen and the delegate that is told when the player closes it.
 */
#pragma once
// The full-screen advertisement: one bundle picture chosen by the screen's shape in a
// 535 x 360 panel over a dim veil, with a bar holding a toggle and a close button.
#include "ComPlatfrom/kit/Controller.h"

#include <memory>

namespace stage::account {

class Button;
class ImageView;

// Implemented by whoever shows the screen; taking the screen away is the implementer's task.
class FullScreenADDelegate {
public:
    virtual ~FullScreenADDelegate() = default;
    virtual void closeADView() = 0;
};

class FullScreenAD : public Controller {
public:
    // Tags let code outside the class find these subviews, since the pointers to them are private.
    static constexpr int kPictureTag = 5075;
    static constexpr int kBarTag = 5076;
    static constexpr int kToggleTag = 5077;
    static constexpr int kCloseTag = 5078;
    // The panel's size before scaling, the same for both orientations.
    static constexpr double kPanelWidth = 535;
    static constexpr double kPanelHeight = 360;

    static std::shared_ptr<FullScreenAD> create();
    void setDelegate(std::shared_ptr<FullScreenADDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<View>& mBgView() const { return bgView_; }
    const std::shared_ptr<View>& mMainView() const { return mainView_; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void clickTip();
    void clickCancel();
    bool shouldAutorotate() override;
    int preferredInterfaceOrientationForPresentation() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    // Private so that instances come from create() already owned by a shared_ptr, which
    // weak_from_this needs.
    FullScreenAD() = default;
    void createPortraitAndLandscape(Size screen);
    // May be called repeatedly, but only after the views exist.
    void layOut(Size screen);

    // A strong reference: a delegate that also owns this screen forms a cycle until one side lets
    // go.
    std::shared_ptr<FullScreenADDelegate> delegate_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> mainView_;
    std::shared_ptr<ImageView> picture_;
    std::shared_ptr<View> bar_;
    std::shared_ptr<Button> toggle_;
    std::shared_ptr<Button> close_;
};

}  // namespace stage::account
