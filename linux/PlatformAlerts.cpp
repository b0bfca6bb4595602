/*
 * Holds recorded alerts in one list shared by the whole process, the latest at the back.
 */
#include "linux/PlatformAlerts.h"

namespace stage {

namespace {

std::vector<PlatformAlert>& alerts() {
    static std::vector<PlatformAlert> list;
    return list;
}

}  // namespace

void PlatformAlerts::show(PlatformAlert alert) { alerts().push_back(std::move(alert)); }

const std::vector<PlatformAlert>& PlatformAlerts::shown() { return alerts(); }

bool PlatformAlerts::pressButton(long index) {
    if (alerts().empty()) return false;
    // Works on a copy, and removes the alert before calling its delegate, so the delegate may show
    // or clear alerts itself. A bad index returns first and leaves the alert open.
    PlatformAlert alert = alerts().back();
    if (index < 0 || static_cast<size_t>(index) >= alert.buttons.size()) return false;
    alerts().pop_back();
    if (alert.delegate) alert.delegate(alert.tag, index);
    return true;
}

void PlatformAlerts::clear() { alerts().clear(); }

}  // namespace stage
