/*
 * Supplies the shared purchase plugin, which keeps the developer dictionary through its base class
 * and forwards only the debug switch to the platform object.
 */
#include "plugin/plugins/PluginIAP.h"

#include "ComPlatfrom/VADedAdedivuz.h"

#include <mutex>

namespace stage {

PluginIAP* PluginIAP::getInstance() {
    static std::mutex lock;
    static PluginIAP* shared = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared = new PluginIAP();
    return shared;
}

void PluginIAP::developerInfo(const BridgeValue& info) {
    // The base stores the dictionary first, so sdk_info() is already current when sdk_init runs.
    BaseIAP::developerInfo(info);
    sdk_init(info);
}

void PluginIAP::sdk_init(const BridgeValue&) {}
void PluginIAP::pay(const BridgeValue&) {}
void PluginIAP::setDebugMode(bool debug) { VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(debug); }
std::string PluginIAP::getSDKVersion() { return "0.9.0.4"; }
std::string PluginIAP::getPluginVersion() { return "0.0.0.2"; }

}  // namespace stage
