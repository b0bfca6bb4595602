/*
 * Opens a form screen by kind through a replaceable function and turns the screen's delegate calls
 * into plain callbacks. The default opener makes a reporter from the callbacks, sets it as the new
 * screen's delegate and returns both with the panel and a rotation function. The caller has to
 * keep the returned reporter for as long as it wants reports.
 */
#include "ComPlatfrom/view/FormScreenOpener.h"

#include "ComPlatfrom/view/NormalRegister.h"
#include "ComPlatfrom/view/SetNewPwd.h"
#include "ComPlatfrom/view/SetNick.h"
#include "stage/foundation/Log.h"

namespace stage::account {

namespace {

// Turns a form screen's delegate calls into the opener's callbacks.
class FormScreenReporter : public NormalRegisterDelegate, public SetNickDelegate, public SetNewPwdDelegate {
public:
    explicit FormScreenReporter(FormScreenReturns returns) : returns_(std::move(returns)) {}

    void cancleNormalRegister(const ViewPtr& view) override {
        // Either callback may be left empty; a report without a receiver is dropped, since calling
        // an empty std::function would throw.
        if (returns_.onView) returns_.onView(view);
    }
    void cancleSetNick(bool unchanged) override { reportFlag(unchanged); }
    void cancleSetNewPwd(bool unchanged) override { reportFlag(unchanged); }

private:
    void reportFlag(bool flag) {
        if (returns_.onFlag) returns_.onFlag(flag);
    }
    FormScreenReturns returns_;
};

template <class Screen>
OpenedFormScreen openedScreen(const std::shared_ptr<Screen>& screen, const std::shared_ptr<FormScreenReporter>& reporter) {
    screen->setDelegate(reporter);
    // Held weakly so that a stored rotation function does not keep a closed screen alive; it then
    // does nothing.
    std::weak_ptr<Screen> weak = screen;
    auto rotate = [weak](int64_t orientation, Size size) {
        if (std::shared_ptr<Screen> shown = weak.lock()) shown->runOrientation(orientation, size);
    };
    return OpenedFormScreen{screen, screen->mMainView(), rotate, reporter};
}

OpenedFormScreen openAccountFormScreen(FormScreenKind kind, FormScreenReturns returns) {
    auto reporter = std::make_shared<FormScreenReporter>(std::move(returns));
    switch (kind) {
    // Binding mode comes from the open login.
    case FormScreenKind::NormalRegister: return openedScreen(NormalRegister::create(), reporter);
    case FormScreenKind::SetNick: return openedScreen(SetNick::create(), reporter);
    case FormScreenKind::SetNewPwd: return openedScreen(SetNewPwd::create(), reporter);
    }
    log("VADedAdedivuz: no form screen of kind %d", static_cast<int>(kind));
    return OpenedFormScreen{};
}

FormScreenOpener& installedFormScreenOpener() {
    // Created with the default on first use and returned by reference, so setOpener replaces it in
    // place.
    static FormScreenOpener opener = openAccountFormScreen;
    return opener;
}

}  // namespace

void FormScreens::setOpener(FormScreenOpener opener) {
    installedFormScreenOpener() = opener ? std::move(opener) : FormScreenOpener(openAccountFormScreen);
}

OpenedFormScreen FormScreens::open(FormScreenKind kind, FormScreenReturns returns) {
    OpenedFormScreen opened = installedFormScreenOpener()(kind, std::move(returns));
    // An opener that names no panel gets the whole screen as the part that slides.
    if (opened.screen && !opened.mainView) opened.mainView = opened.screen;
    return opened;
}

}  // namespace stage::account
