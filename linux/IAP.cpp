#include "linux/IAP.h"

#include "plugin/plugins/PluginIAP.h"
#include "stage/platform/linux/ClassRegistry.h"

namespace stage {

void IAP::registerClass() {
    ClassRegistry& r = ClassRegistry::instance();
    r.addText("IAP", "init:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginIAP::getInstance()->developerInfo(v);
        return std::string("ok");
    });
    r.addText("IAP", "pay:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginIAP::getInstance()->pay(v);
        return std::string("ok");
    });
    r.addText("IAP", "setDebugMode:", BridgeArgKind::Number, [](const BridgeValue& v) {
        PluginIAP::getInstance()->setDebugMode(v.integer != 0 || v.number != 0.0f || v.boolean);
        return std::string("ok");
    });
    r.addText("IAP", "getSDKVersion", BridgeArgKind::None, [](const BridgeValue&) {
        const std::string text = PluginIAP::getInstance()->getSDKVersion();
        return text.empty() ? std::string("unkown") : text;
    });
    r.addText("IAP", "getPluginVersion", BridgeArgKind::None, [](const BridgeValue&) {
        const std::string text = PluginIAP::getInstance()->getPluginVersion();
        return text.empty() ? std::string("unkown") : text;
    });
}

}  // namespace stage
