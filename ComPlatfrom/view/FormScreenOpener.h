#pragma once
// How the settings panel and the personal centre open the form screens they stack over
// themselves (phone binding, nickname change, password change): by kind, through one
// replaceable function. The screen reports back through the callbacks it is given.
#include "ComPlatfrom/kit/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace stage::account {

enum class FormScreenKind { NormalRegister, SetNick, SetNewPwd };

// What an opened screen reports: a flag (nickname and password screens: true when the
// player went back) or a view (phone binding: none when the player went back, the screen
// on show when the bind succeeded).
struct FormScreenReturns {
    std::function<void(bool)> onFlag;
    std::function<void(const std::shared_ptr<View>&)> onView;
};

struct OpenedFormScreen {
    std::shared_ptr<View> screen;    // added by the opener under its tag
    std::shared_ptr<View> mainView;  // the panel the slides move
    std::function<void(int64_t orientation, Size size)> runOrientation;
    // What carries the screen's reports to the callbacks: the screens hold their delegates
    // weakly, so the opener keeps this while the screen is open.
    std::shared_ptr<void> reporter;
};

using FormScreenOpener = std::function<OpenedFormScreen(FormScreenKind, FormScreenReturns)>;

class FormScreens {
public:
    // None restores the default, which opens the account's own form screens.
    static void setOpener(FormScreenOpener opener);
    // An opened screen without a view means nothing opened (logged).
    static OpenedFormScreen open(FormScreenKind kind, FormScreenReturns returns);
};

}  // namespace stage::account
