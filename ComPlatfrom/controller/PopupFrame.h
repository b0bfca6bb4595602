#pragma once
// The welcome-back banner after a login: slides down from the top edge with the avatar,
// the nickname of the first saved account and a greeting, stays three seconds, fades out
// and tells its delegate. Its window takes no touches.
#include "ComPlatfrom/kit/Controller.h"

#include <memory>

namespace stage::account {

class PopupFrameDelegate {
public:
    virtual ~PopupFrameDelegate() = default;
    virtual void closePopupFrame() = 0;
};

class PopupFrame : public Controller {
public:
    static std::shared_ptr<PopupFrame> create();
    void setDelegate(std::shared_ptr<PopupFrameDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<View>& mTopView() const { return topView_; }

    void viewDidLoad() override;
    bool shouldAutorotate() override;
    int preferredInterfaceOrientationForPresentation() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    PopupFrame() = default;
    void startTimeline(double width);

    std::shared_ptr<PopupFrameDelegate> delegate_;
    std::shared_ptr<View> topView_;
};

}  // namespace stage::account
