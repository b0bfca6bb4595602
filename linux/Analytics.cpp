/*
 * Registers three script-callable handlers that turn reports into log lines, answering "ok"
 * without checking what the map holds.
 */
#include "linux/Analytics.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/ClassRegistry.h"

namespace stage {

void Analytics::registerClass() {
    ClassRegistry& r = ClassRegistry::instance();
    r.addText("Analytics", "init:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        // The key is the application's secret: the log reaches console clients, so it never shows it.
        log("analytics: reporter started policy=1 channel=%s", v.textOf("channel").c_str());
        return std::string("ok");
    });
    r.addText("Analytics", "onEvent:", BridgeArgKind::String, [](const BridgeValue& v) {
        log("analytics: event %s", v.text.c_str());
        return std::string("ok");
    });
    r.addText("Analytics", "onEventEx:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        std::string attributes;
        // Each pair brings its own leading space, so the format has none after "with": level=3 and
        // mode=hard give "with level=3 mode=hard", and an empty map ends the line at "with".
        for (const auto& entry : v.entries) attributes += " " + entry.first + "=" + entry.second.text;
        log("analytics: event %s with%s", v.textOf("event").c_str(), attributes.c_str());
        return std::string("ok");
    });
}

}  // namespace stage
