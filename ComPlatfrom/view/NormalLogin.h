#pragma once
// The account-and-password login laid over the first login screen: a dark panel with the
// account and password fields, the login button, the forgot-password link and the
// register button. A login that succeeds stores the session and the account, tells the
// game and hands the close of the login window to its delegate.
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/View.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/FindPassword.h"
#include "ComPlatfrom/view/NormalRegister.h"

#include <memory>

namespace stage::account {

class ScrollView;

class NormalLoginDelegate {
public:
    virtual ~NormalLoginDelegate() = default;
    // None: the player went back; a view: a login flow through this screen has finished.
    virtual void cancleNormalLogin(const ViewPtr& view) = 0;
};

class NormalLogin : public View,
                    public TextFieldDelegate,
                    public LoadDataDelegate,
                    public NormalRegisterDelegate,
                    public FindPasswordDelegate {
public:
    static constexpr int kFindPasswordTag = 5070;
    static constexpr int kNormalRegisterTag = 5073;
    static constexpr int64_t kLoginType = 4;
    static constexpr uint64_t kAccountLimit = 11;
    static constexpr uint64_t kPasswordLimit = 12;

    static std::shared_ptr<NormalLogin> create();
    ~NormalLogin() override;

    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<NormalLoginDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<View>& mMainView() const { return mainView_; }
    const std::shared_ptr<TextField>& mUserame() const { return userName_; }
    const std::shared_ptr<TextField>& mPassword() const { return password_; }
    bool mIsBlankDoor() const { return blankDoor_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scroll_; }

    void clickBack();
    void clickLoginButton();
    void clickForgotPassword();
    void clickRegisterButton();
    void tapShadeView();
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override;
    void runOrientation(int64_t orientation, Size size);
    void runEndAnimation();
    void cancleNormalRegister(const ViewPtr& view) override;
    void cancleFindPassword(const ViewPtr& view) override;

    bool textFieldShouldBeginEditing(TextField& field) override;
    bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(TextField& field) override;
    void touchEnded(intptr_t id, Point point) override;
    void touchBegan(intptr_t, Point) override {}
    void touchMoved(intptr_t, Point) override {}
    void touchCancelled(intptr_t) override {}

private:
    explicit NormalLogin(const Rect& frame) : View(frame) {}
    std::shared_ptr<NormalLogin> self();
    void build();
    void initKeyboardNotification();
    void closeKeyboardNotification();
    void keyboardDidShow(const BridgeValue& info);
    void keyboardWillHide();
    void endEditing();
    void childReturned(const ViewPtr& view, int tag);

    std::weak_ptr<NormalLoginDelegate> delegate_;
    std::shared_ptr<View> mainView_;
    std::shared_ptr<TextField> userName_;
    std::shared_ptr<TextField> password_;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<View> fieldBox_;
    bool blankDoor_ = false;
};

}  // namespace stage::account
