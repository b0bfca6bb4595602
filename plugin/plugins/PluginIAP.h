#pragma once
// The purchase plugin: no purchase service stands behind it, so a payment does nothing.
#include "plugin/protocols/BaseIAP.h"

namespace stage {

class PluginIAP : public BaseIAP {
public:
    static PluginIAP* getInstance();

    void developerInfo(const BridgeValue& info) override;
    void sdk_init(const BridgeValue& info);
    void pay(const BridgeValue& order) override;  // sends no event
    void setDebugMode(bool debug) override;
    std::string getSDKVersion() override;
    std::string getPluginVersion() override;
};

}  // namespace stage
