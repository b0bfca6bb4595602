#pragma once
// What a purchase plugin answers when no platform does: a payment is reported to the
// scripts as ("IAP", "pay", "deafault").
#include "stage/platform/linux/BridgeValue.h"

#include <string>

namespace stage {

class BaseIAP {
public:
    virtual ~BaseIAP() = default;

    virtual void developerInfo(const BridgeValue& info);
    virtual void pay(const BridgeValue& order);
    virtual void setDebugMode(bool debug);
    virtual std::string getSDKVersion();
    virtual std::string getPluginVersion();

    const BridgeValue& sdk_info() const { return _sdk_info; }
    void setSdk_info(const BridgeValue& info) { _sdk_info = info; }

protected:
    BridgeValue _sdk_info;
};

}  // namespace stage
