/*
 * Builds the view lazily, falling back to a plain screen-sized one when an overridden loadView
 * leaves none set.
 */
#include "ComPlatfrom/kit/Controller.h"

#include "ComPlatfrom/kit/Environment.h"

namespace stage::account {

std::shared_ptr<View> Controller::view() {
    if (!view_) {
        loadView();
        if (!view_) {
            const Size screen = Environment::shared().screenSize();
            view_ = View::create(Rect(0, 0, screen.width, screen.height));
        }
        // The view is already stored here, so a hook that calls view() gets it back instead of
        // loading again.
        viewDidLoad();
    }
    return view_;
}

void Controller::loadView() {
    const Size screen = Environment::shared().screenSize();
    view_ = View::create(Rect(0, 0, screen.width, screen.height));
}

}  // namespace stage::account
