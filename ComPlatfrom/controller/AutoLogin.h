#pragma once
// The silent login of a returning player: a dark box with a spinner and a switch-account
// button over a dimmed screen, one login request with the first saved account's name and
// stored digest, at least 2 seconds on screen, then the outcome to its delegate, once.
#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/load/LoadData.h"

#include <memory>

namespace stage::account {

class AutoLoginDelegate {
public:
    virtual ~AutoLoginDelegate() = default;
    // loggedIn: the session was recorded.
    virtual void closeAutoLogin(bool loggedIn) = 0;
};

class AutoLogin : public Controller, public LoadDataDelegate {
public:
    static constexpr int kDimViewTag = 3075;
    static constexpr int kBoxTag = 3076;
    static constexpr int64_t kLoginType = 4;

    static std::shared_ptr<AutoLogin> create();
    void setDelegate(std::shared_ptr<AutoLoginDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isLogined() const { return isLogined_; }
    bool isTimeOut() const { return isTimeOut_; }
    bool loginSuccess() const { return loginSuccess_; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void clickSwitchAccount();
    void waiting();
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;
    void runEndAnimation(bool switching);

    bool shouldAutorotate() override;
    int preferredInterfaceOrientationForPresentation() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    AutoLogin() = default;
    std::shared_ptr<AutoLogin> self();
    void sendLogin();
    void close();

    std::shared_ptr<AutoLoginDelegate> delegate_;
    bool isLogined_ = false;
    bool isTimeOut_ = false;
    bool loginSuccess_ = false;
    bool closing_ = false;
};

}  // namespace stage::account
