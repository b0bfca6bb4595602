/*
 * Registers the purchase selectors scripts can call and passes each one to the PluginIAP instance,
 * turning the outcome into text.
 */
#include "linux/IAP.h"

#include "plugin/plugins/PluginIAP.h"
#include "stage/platform/linux/ClassRegistry.h"

namespace stage {

namespace {

// Puts a fixed word in place of an empty version text, so a script gets something to show.
std::string orUnknown(const std::string& text) { return text.empty() ? "unkown" : text; }

}  // namespace

void IAP::registerClass() {
    ClassRegistry& r = ClassRegistry::instance();
    r.addText("IAP", "init:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginIAP::getInstance()->developerInfo(v);
        return std::string("ok");
    });
    r.addText("IAP", "pay:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginIAP::getInstance()->pay(v);
        // Says only that the call was handed over; nothing about the payment itself is looked at
        // here.
        return std::string("ok");
    });
    r.addText("IAP", "setDebugMode:", BridgeArgKind::Number, [](const BridgeValue& v) {
        // The script's number becomes a flag through isTrue().
        PluginIAP::getInstance()->setDebugMode(v.isTrue());
        return std::string("ok");
    });
    r.addText("IAP", "getSDKVersion", BridgeArgKind::None,
              [](const BridgeValue&) { return orUnknown(PluginIAP::getInstance()->getSDKVersion()); });
    r.addText("IAP", "getPluginVersion", BridgeArgKind::None,
              [](const BridgeValue&) { return orUnknown(PluginIAP::getInstance()->getPluginVersion()); });
}

}  // namespace stage
