#include "ComPlatfrom/view/FormScreenOpener.h"

#include "stage/foundation/Log.h"

namespace stage::account {

namespace {

const char* formScreenName(FormScreenKind kind) {
    switch (kind) {
    case FormScreenKind::NormalRegister: return "NormalRegister";
    case FormScreenKind::SetNick: return "SetNick";
    case FormScreenKind::SetNewPwd: return "SetNewPwd";
    }
    return "?";
}

// Until the form screens are linked in, nothing opens.
OpenedFormScreen openNoFormScreen(FormScreenKind kind, FormScreenReturns) {
    log("VADedAdedivuz: the %s screen is not available", formScreenName(kind));
    return OpenedFormScreen{};
}

FormScreenOpener& installedFormScreenOpener() {
    static FormScreenOpener opener = openNoFormScreen;
    return opener;
}

}  // namespace

void FormScreens::setOpener(FormScreenOpener opener) {
    installedFormScreenOpener() = opener ? std::move(opener) : FormScreenOpener(openNoFormScreen);
}

OpenedFormScreen FormScreens::open(FormScreenKind kind, FormScreenReturns returns) {
    OpenedFormScreen opened = installedFormScreenOpener()(kind, std::move(returns));
    if (opened.screen && !opened.mainView) opened.mainView = opened.screen;
    return opened;
}

}  // namespace stage::account
