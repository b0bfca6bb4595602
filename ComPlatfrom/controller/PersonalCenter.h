/*
 * Declares a controller that stands between two delegates: it receives cancleSetView() as a
 * SetViewDelegate and holds a PersonalCenterDelegate of its own. Its views, the quickAccount_ flag
 * and the opened form are state shared by its methods. The view pointers start null, so the
 * accessors can return null early in the panel's life.
 */
#pragma once
// The account panel the floating menu opens: avatar, nickname and close button over a dim
// veil; a phone account gets the settings button, a temporary account the bind section
// with its bind-phone button. Closing it hands control back to the platform.
#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/view/FormScreen.h"
#include "ComPlatfrom/view/FormScreenOpener.h"
#include "ComPlatfrom/view/SetView.h"

#include <memory>

namespace stage::account {

// Forward declarations are enough here because the members hold these types through shared_ptr;
// register_ is held by value and needs its full type.
class Button;
class ImageView;
class Label;

class PersonalCenterDelegate {
public:
    virtual ~PersonalCenterDelegate() = default;
    virtual void closePersonalCenter() = 0;
};

class PersonalCenter : public Controller, public SetViewDelegate {
public:
    static constexpr int kSetViewTag = 5067;
    static constexpr int kNormalRegisterTag = 5068;
    static constexpr int kContainerTag = 5074;
    static constexpr int kAvatarTag = 5075;
    static constexpr int kNickTag = 5076;
    static constexpr int kSettingsButtonTag = 5077;
    static constexpr int kBindSectionTag = 5078;
    // The temporary form is 105 higher than the phone form (280 against 175).
    static constexpr double kPhoneFormHeight = 175;
    static constexpr double kTemporaryFormHeight = 280;

    static std::shared_ptr<PersonalCenter> create();
    ~PersonalCenter() override;
    // The panel shares ownership of the delegate, so a delegate that also owns the panel forms a
    // cycle until one side lets go.
    void setDelegate(std::shared_ptr<PersonalCenterDelegate> delegate) { delegate_ = std::move(delegate); }

    // These return references to the members themselves; copy the pointer to keep a view beyond
    // the panel's life.
    const std::shared_ptr<View>& mBgView() const { return bgView_; }
    const std::shared_ptr<View>& mMainView() const { return mainView_; }
    const std::shared_ptr<View>& container() const { return container_; }
    bool mQuickAccount() const { return quickAccount_; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void clickCancel();
    void clickAccountButton();
    void clickRegisterButton();
    void cancleSetView() override;
    void cancleNormalRegister(const ViewPtr& view);
    void updateViewFormQuick();
    void delayDelete();
    void loadUserImgFinish();

    bool shouldAutorotate() override;
    int preferredInterfaceOrientationForPresentation() override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;

private:
    // Private, so outside code has to go through create() and gets a shared_ptr.
    PersonalCenter() = default;
    void createPortraitAndLandscape(Size screen, const std::string& nick);
    void placeNickBelowAvatar();
    void runEndAnimation();

    std::shared_ptr<PersonalCenterDelegate> delegate_;
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> container_;
    std::shared_ptr<View> mainView_;
    std::shared_ptr<ImageView> avatar_;
    std::shared_ptr<Label> nick_;
    std::shared_ptr<Button> settings_;
    std::shared_ptr<View> bindSection_;
    bool quickAccount_ = false;
    OpenedFormScreen register_;
};

}  // namespace stage::account
