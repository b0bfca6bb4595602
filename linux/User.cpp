/*
 * Registers the account selectors scripts can call and forwards them to the PluginUser instance.
 * Actions without an argument share one helper and answer "ok", while queries return the plugin's
 * value as text. Selectors that take an argument end in a colon.
 */
#include "linux/User.h"

#include "plugin/plugins/PluginUser.h"
#include "stage/platform/linux/ClassRegistry.h"

namespace stage {

namespace {

// Used for the two version queries only; the account queries below return their text unchanged,
// even when it is empty.
std::string orUnknown(const std::string& text) { return text.empty() ? "unkown" : text; }

}  // namespace

void User::registerClass() {
    ClassRegistry& r = ClassRegistry::instance();
    // Wraps a member function taking no argument as a registered handler. The registry reference
    // is used only during registration, but the method pointer is captured by value because the
    // handler is called after this function has returned.
    auto action = [&r](const char* selector, void (PluginUser::*method)()) {
        r.addText("User", selector, BridgeArgKind::None, [method](const BridgeValue&) {
            (PluginUser::getInstance()->*method)();
            return std::string("ok");
        });
    };
    // The "ok" these answer means that the plugin method returned, not that a login or logout
    // succeeded.
    action("login", &PluginUser::login);
    action("logout", &PluginUser::logout);
    action("showToolBar", &PluginUser::showToolBar);
    action("hideToolBar", &PluginUser::hideToolBar);
    action("enterPlatform", &PluginUser::enterPlatform);
    action("switchAccount", &PluginUser::switchAccount);
    r.addText("User", "init:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginUser::getInstance()->developerInfo(v);
        return std::string("ok");
    });
    // Answers travel as text, so the flag becomes "1" or "0".
    r.addText("User", "isLogined", BridgeArgKind::None,
              [](const BridgeValue&) { return std::string(PluginUser::getInstance()->isLogined() ? "1" : "0"); });
    r.addText("User", "getUin", BridgeArgKind::None, [](const BridgeValue&) { return PluginUser::getInstance()->getUin(); });
    r.addText("User", "getToken", BridgeArgKind::None,
              [](const BridgeValue&) { return PluginUser::getInstance()->getToken(); });
    r.addText("User", "setDebugMode:", BridgeArgKind::Number, [](const BridgeValue& v) {
        PluginUser::getInstance()->setDebugMode(v.isTrue());
        return std::string("ok");
    });
    r.addText("User", "getSDKVersion", BridgeArgKind::None,
              [](const BridgeValue&) { return orUnknown(PluginUser::getInstance()->getSDKVersion()); });
    r.addText("User", "getPluginVersion", BridgeArgKind::None,
              [](const BridgeValue&) { return orUnknown(PluginUser::getInstance()->getPluginVersion()); });
    r.addText("User", "submitLoginGameRole:", BridgeArgKind::StringMap, [](const BridgeValue& v) {
        PluginUser::getInstance()->submitLoginGameRole(v);
        return std::string("ok");
    });
}

}  // namespace stage
