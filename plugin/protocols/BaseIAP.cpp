/*
 * Fallback purchase behaviour: keeps the developer dictionary for subclasses, answers a payment
 * with a fixed event and ignores the debug switch.
 */
#include "plugin/protocols/BaseIAP.h"

#include "classes/utils/src/bridge.h"

namespace stage {

void BaseIAP::developerInfo(const BridgeValue& info) { setSdk_info(info); }
void BaseIAP::pay(const BridgeValue&) { bridge::on_action("IAP", "pay", "deafault"); }
void BaseIAP::setDebugMode(bool) {}
std::string BaseIAP::getSDKVersion() { return "unkown"; }
std::string BaseIAP::getPluginVersion() { return "unkown"; }

}  // namespace stage
