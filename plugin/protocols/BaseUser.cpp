/*
 * Fallback account behaviour for plugins that override only part of the interface. Most actions go
 * through sendDefault, which reports the method's name with one fixed result, while queries return
 * false, an empty string or "unkown".
 */
#include "plugin/protocols/BaseUser.h"

#include "classes/utils/src/bridge.h"

namespace stage {

namespace {

void sendDefault(const char* method) { bridge::on_action("User", method, "deafault"); }

}  // namespace

void BaseUser::developerInfo(const BridgeValue& info) { setSdk_info(info); }
void BaseUser::login() { sendDefault("login"); }
void BaseUser::logout() { sendDefault("logout"); }
bool BaseUser::isLogined() { return false; }
std::string BaseUser::getUin() { return std::string(); }
std::string BaseUser::getToken() { return std::string(); }
void BaseUser::showToolBar() { sendDefault("showToolBar"); }
void BaseUser::hideToolBar() { sendDefault("hideToolBar"); }
void BaseUser::enterPlatform() { sendDefault("enterPlatform"); }
void BaseUser::switchAccount() { sendDefault("switchAccount"); }
void BaseUser::setDebugMode(bool) {}
// Sends no event, unlike login or switchAccount, so a script gets no answer to it.
void BaseUser::submitLoginGameRole(const BridgeValue&) {}
std::string BaseUser::getSDKVersion() { return "unkown"; }
std::string BaseUser::getPluginVersion() { return "unkown"; }

}  // namespace stage
