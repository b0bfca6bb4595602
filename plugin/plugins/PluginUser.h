#pragma once
// The account plugin over the account platform: initialises it, starts login and
// logout, reads the user, and turns the platform's notifications into action events.
#include "plugin/protocols/BaseUser.h"

namespace stage {

class PluginUser : public BaseUser {
public:
    // The shared instance, made (and registered for the platform's notifications) on
    // first use.
    static PluginUser* getInstance();

    void developerInfo(const BridgeValue& info) override;
    void sdk_init(const BridgeValue& info);
    void login() override;
    void logout() override;
    bool isLogined() override;
    std::string getUin() override;
    std::string getToken() override;
    void setDebugMode(bool debug) override;
    std::string getSDKVersion() override;
    std::string getPluginVersion() override;

    void initRest(const BridgeValue& userInfo);
    void loginRest(const BridgeValue& userInfo);
    void logoutRest(const BridgeValue& userInfo);

    // Back to a fresh start: not initialised, no developer dictionary (tests).
    static void resetForTests();

private:
    PluginUser();
    static bool s_initialised;
};

}  // namespace stage
