#pragma once
// What an account plugin answers when no platform does: every action is reported to the
// scripts as ("User", action, "deafault"), every query gives a neutral value.
#include "stage/platform/linux/BridgeValue.h"

#include <string>

namespace stage {

class BaseUser {
public:
    virtual ~BaseUser() = default;

    // Keeps the developer dictionary ("appid", "appkey") as sdk_info.
    virtual void developerInfo(const BridgeValue& info);
    virtual void login();
    virtual void logout();
    virtual bool isLogined();
    virtual std::string getUin();
    virtual std::string getToken();
    virtual void showToolBar();
    virtual void hideToolBar();
    virtual void enterPlatform();
    virtual void switchAccount();
    virtual void setDebugMode(bool debug);
    virtual void submitLoginGameRole(const BridgeValue& role);
    virtual std::string getSDKVersion();
    virtual std::string getPluginVersion();

    const BridgeValue& sdk_info() const { return _sdk_info; }
    void setSdk_info(const BridgeValue& info) { _sdk_info = info; }

protected:
    BridgeValue _sdk_info;
};

}  // namespace stage
