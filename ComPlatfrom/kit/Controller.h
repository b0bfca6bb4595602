#pragma once
// A screen's controller: builds its view on first use (loadView, then viewDidLoad once)
// and hears when its window is shown and the screen turns.
#include "ComPlatfrom/kit/View.h"

#include <memory>

namespace stage::account {

class Controller : public std::enable_shared_from_this<Controller> {
public:
    virtual ~Controller() = default;
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

    virtual void loadView();
    virtual void viewDidLoad() {}
    // From the run loop, right after the window is shown.
    virtual void viewDidAppear() {}
    virtual bool shouldAutorotate() { return false; }
    virtual int preferredInterfaceOrientationForPresentation() { return 4; }
    virtual void willRotateToInterfaceOrientation(int orientation, double duration) {
        (void)orientation;
        (void)duration;
    }

private:
    std::shared_ptr<View> view_;
};

}  // namespace stage::account
