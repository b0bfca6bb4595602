// The personal centre: its two forms, the bind flow through the form-screen opener, the
// settings round trip, the avatar refresh and its observer, rotation, and the
// advertisement screen.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/FullScreenAD.h"
#include "ComPlatfrom/controller/PersonalCenter.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ScratchPreferences.h"

namespace stage::account::test {
namespace {

// Drives the personal centre and the advertisement screen without a device. A test saves accounts,
// builds the screen from them, finds views by tag and calls the handlers a tap would reach.
// Animations move only when MainLoop is advanced by hand, so a check placed before an advance sees
// the immediate effect and one after it the finished state. Saved accounts, session, photo file
// and screen size are shared state, which is why they are set before the call that reads them. The
// delegate here just counts how often the panel reports itself closed.
struct CountingCentreDelegate : PersonalCenterDelegate {
    int calls = 0;
    void closePersonalCenter() override { ++calls; }
};

class PersonalCenterTest : public AccountKitTest {
protected:
    // The screen goes first, while the session and the base fixture's environment are still in
    // place; the base class tears down last.
    void TearDown() override {
        screen.reset();
        SaveLoginInfo::shareInstance()->reset();
        AccountKitTest::TearDown();
    }
    // The accounts must be saved before the screen is built, because the form is chosen from the
    // saved list. Calling this again within a test replaces the previous screen.
    void open(const std::vector<std::shared_ptr<UserInfo>>& accounts) {
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray(accounts));
        screen = PersonalCenter::create();
        screen->setDelegate(delegate);
        screen->view();
    }
    // Needs a Label under kNickTag inside the main view, which both forms have.
    std::string nick() const { return std::dynamic_pointer_cast<Label>(screen->mMainView()->viewWithTag(PersonalCenter::kNickTag))->text(); }
    // Searches from the root view, so it also finds the settings and register views laid over the
    // panel. A null result is how the tests recognise a view that was removed or never made.
    std::shared_ptr<View> tagged(int tag) const { return screen->view()->viewWithTag(tag); }

    ScratchPreferences writable;
    std::shared_ptr<PersonalCenter> screen;
    std::shared_ptr<CountingCentreDelegate> delegate = std::make_shared<CountingCentreDelegate>();
};

TEST_F(PersonalCenterTest, TemporaryAndPhoneForms) {
    open({UserInfo::createInstance(1, "YJ1", "游客", "D")});
    EXPECT_TRUE(screen->mQuickAccount());
    EXPECT_EQ(Size(350, 280), tagged(PersonalCenter::kContainerTag)->bounds().size);
    EXPECT_TRUE(tagged(PersonalCenter::kSettingsButtonTag)->isHidden());
    ASSERT_NE(nullptr, tagged(PersonalCenter::kBindSectionTag));
    // Avatar 60 points scaled by 0.85, its centre at (175, 76); the nick 15 points below it.
    EXPECT_EQ(Point(175, 76), tagged(PersonalCenter::kAvatarTag)->center());
    // The avatar is 60 * 0.85 = 51 points high, so 25.5 is half of it: the nick's centre lies at
    // 76 + 25.5 + 15 = 116.5.
    EXPECT_EQ(Point(175, 76 + 25.5 + 15), tagged(PersonalCenter::kNickTag)->center());
    EXPECT_EQ(Rect(0, 141.5, 350, 110), tagged(PersonalCenter::kBindSectionTag)->frame());
    EXPECT_EQ("游客", nick());

    // A phone account needs no bind section, so the panel is 105 points shorter and the avatar
    // moves left, from x 175 to 95, beside the settings button.
    open({UserInfo::createInstance(2, "13800000000", "老王", "D")});
    EXPECT_FALSE(screen->mQuickAccount());
    EXPECT_EQ(Size(350, 175), tagged(PersonalCenter::kContainerTag)->bounds().size);
    EXPECT_FALSE(tagged(PersonalCenter::kSettingsButtonTag)->isHidden());
    EXPECT_EQ(Point(255, 89), tagged(PersonalCenter::kSettingsButtonTag)->center());
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kBindSectionTag));
    EXPECT_EQ(Point(95, 76), tagged(PersonalCenter::kAvatarTag)->center());

    // Pop-in: the veil to 0.5 and the panel to the adapted scale in 0.3 s.
    EXPECT_EQ(0, tagged(PersonalCenter::kContainerTag)->transform().a);
    // No window presents this screen, so the appearance call that starts the pop-in is made by
    // hand. Until then the panel is scaled to zero.
    screen->viewDidAppear();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(0.5, screen->mBgView()->presented().alpha);
    EXPECT_EQ(CommonFunc::getAdaptCoefficient(), tagged(PersonalCenter::kContainerTag)->presented().transform.a);
}

// With no first account to read, the nick must come out empty rather than fail. The two later
// calls refresh the panel from the same empty list, one of them with no settings view open.
TEST_F(PersonalCenterTest, AnEmptySavedListShowsThePhoneFormWithNoNick) {
    open({});
    EXPECT_FALSE(screen->mQuickAccount());
    EXPECT_EQ("", nick());
    EXPECT_EQ(Size(350, 175), tagged(PersonalCenter::kContainerTag)->bounds().size);
    screen->cancleSetView();
    screen->updateViewFormQuick();
    EXPECT_EQ("", nick());
}

TEST_F(PersonalCenterTest, BindingTurnsThePanelIntoThePhoneForm) {
    StubFormScreens forms;
    open({UserInfo::createInstance(1, "YJ1", "游客", "D")});
    // The opener is stubbed: it records the request and keeps the callbacks, so the test decides
    // how the form ends. A null view passed to onView means the player backed out, a real one that
    // the binding succeeded.
    screen->clickRegisterButton();
    ASSERT_EQ(1u, forms.openings.size());
    EXPECT_EQ(FormScreenKind::NormalRegister, forms.openings[0].kind);
    EXPECT_EQ(forms.openings[0].screen, tagged(PersonalCenter::kNormalRegisterTag));
    MainLoop::main().advance(0.2);

    // Backing out returns to the unchanged temporary form.
    forms.openings[0].returns.onView(nullptr);
    MainLoop::main().advance(0.2);
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kNormalRegisterTag));
    EXPECT_TRUE(screen->mQuickAccount());
    screen->cancleNormalRegister(nullptr);  // nothing open: ignored

    screen->clickRegisterButton();
    ASSERT_EQ(2u, forms.openings.size());
    MainLoop::main().advance(0.2);
    // The bound account is saved in front of the temporary one. The panel shows the first entry,
    // so the nick changes although "YJ1" is still in the list.
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray(
        {UserInfo::createInstance(2, "13800000000", "新号", "D"), UserInfo::createInstance(1, "YJ1", "游客", "D")}));
    // The panel changes form at once, before the clock moves; only the removal of the register
    // view waits for the 0.2 s animation.
    forms.openings[1].returns.onView(forms.openings[1].mainView);
    EXPECT_FALSE(screen->mQuickAccount());
    EXPECT_EQ("新号", nick());
    EXPECT_EQ(Size(350, 175), tagged(PersonalCenter::kContainerTag)->bounds().size);
    EXPECT_FALSE(tagged(PersonalCenter::kSettingsButtonTag)->isHidden());
    // Here the section is hidden, not missing as in a panel opened directly in the phone form,
    // because this panel was built with it.
    EXPECT_TRUE(tagged(PersonalCenter::kBindSectionTag)->isHidden());
    // Placed by its scaled height this time.
    EXPECT_EQ(Point(95, 25.5 + 46), tagged(PersonalCenter::kAvatarTag)->center());
    MainLoop::main().advance(0.2);
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kNormalRegisterTag));
    EXPECT_EQ(Rect(0, 0, 350, 175), screen->mMainView()->frame());
}

TEST_F(PersonalCenterTest, SettingsRoundTripShowsWhatWasSaved) {
    open({UserInfo::createInstance(2, "13800000000", "老王", "D")});
    // Pressing the real button also tests that it is wired to the handler.
    std::dynamic_pointer_cast<Button>(tagged(PersonalCenter::kSettingsButtonTag))->sendActions();
    ASSERT_NE(nullptr, std::dynamic_pointer_cast<SetView>(tagged(PersonalCenter::kSetViewTag)));
    MainLoop::main().advance(0.2);
    // Stands in for what the player would save in the settings: a new nick and a new photo file.
    // Going back must read both again, and the width of 100 pixels shows that the avatar came from
    // this file.
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray({UserInfo::createInstance(2, "13800000000", "小李", "D")}));
    quadrantImage(100, 100)->writeToFile(CommonFunc::getPhotoImgPath(), 90);
    std::dynamic_pointer_cast<SetView>(tagged(PersonalCenter::kSetViewTag))->clickBack();
    EXPECT_EQ("小李", nick());
    EXPECT_EQ(100, std::dynamic_pointer_cast<ImageView>(tagged(PersonalCenter::kAvatarTag))->image()->pixelWidth());
    MainLoop::main().advance(0.2);
    EXPECT_EQ(nullptr, tagged(PersonalCenter::kSetViewTag));
}

TEST_F(PersonalCenterTest, AvatarRefreshesAndNoObserverOutlivesThePanel) {
    PlatformNotificationCenter& centre = PlatformNotificationCenter::defaultCenter();
    // The session may observe this notification as well, so the panel's own observer is recognised
    // by the count rising above this figure.
    const size_t before = centre.observerCount(SaveLoginInfo::kLoadPhotoImageNotification);
    // A download that will fail: what matters is that one started.
    SaveLoginInfo::shareInstance()->setMUserImgUrl(std::string("http://127.0.0.1:1/a.png"));
    open({UserInfo::createInstance(2, "13800000000", "老王", "D")});
    EXPECT_GT(centre.observerCount(SaveLoginInfo::kLoadPhotoImageNotification), before);
    quadrantImage(120, 120)->writeToFile(CommonFunc::getPhotoImgPath(), 90);
    // The posted dictionary is empty, so the new 120-pixel picture can only have come from the
    // photo file written just before.
    centre.post(SaveLoginInfo::kLoadPhotoImageNotification, BridgeValue::dictionary());
    EXPECT_EQ(120, std::dynamic_pointer_cast<ImageView>(tagged(PersonalCenter::kAvatarTag))->image()->pixelWidth());

    SaveLoginInfo::shareInstance()->reset();  // the session's own observer goes too
    screen->clickCancel();
    // 0.29 s is just short of the 0.3 s closing animation: the delegate must hear nothing until it
    // ends, and then exactly once.
    MainLoop::main().advance(0.29);
    EXPECT_EQ(0, delegate->calls);
    MainLoop::main().advance(0.01);
    EXPECT_EQ(1, delegate->calls);
    // The fixture still holds the screen here, so the observer must be removed by closing, not by
    // the destructor.
    EXPECT_EQ(0u, centre.observerCount(SaveLoginInfo::kLoadPhotoImageNotification));
}

TEST_F(PersonalCenterTest, RotationKeepsEverythingCentred) {
    StubFormScreens forms;
    open({UserInfo::createInstance(2, "13800000000", "老王", "D")});
    screen->clickAccountButton();
    auto settings = std::dynamic_pointer_cast<SetView>(tagged(PersonalCenter::kSetViewTag));
    // The rotation call carries an orientation and a duration but no size, so the new size has to
    // be set first. Half of 375 x 667 gives the centre (187.5, 333.5) expected of both the panel
    // and the open settings view.
    Environment::shared().setScreenSize(Size(375, 667));
    screen->willRotateToInterfaceOrientation(1, 0.4);
    MainLoop::main().advance(0.4);
    EXPECT_EQ(Point(187.5, 333.5), tagged(PersonalCenter::kContainerTag)->center());
    EXPECT_EQ(Rect(0, 0, 375, 667), screen->mBgView()->frame());
    EXPECT_EQ(Point(187.5, 333.5), settings->center());
    EXPECT_EQ(Rect(0, 0, 375, 667), settings->bounds());
}

class FullScreenADTest : public AccountKitTest {};

TEST_F(FullScreenADTest, TemplateByScreenShapeToggleAndClose) {
    VADedAdedivuz* platform = VADedAdedivuz::sharedVADedAdedivuz();
    // The advertisement is opened through the platform, since closing it must also release the
    // platform's window.
    platform->loadAD();
    auto ad = std::dynamic_pointer_cast<FullScreenAD>(platform->mWindow()->rootViewController());
    ASSERT_NE(nullptr, ad);
    auto picture = std::dynamic_pointer_cast<ImageView>(ad->mMainView()->viewWithTag(FullScreenAD::kPictureTag));
    EXPECT_EQ("yjadtemplate2.png", picture->imageName());
    // A margin of 10 on each side of 515 x 340 gives the panel's 535 x 360. The bar ends at its
    // bottom edge, 303 + 57 = 360, and the close button at its right edge, 478 + 57 = 535.
    EXPECT_EQ(Rect(10, 10, 515, 340), picture->frame());
    EXPECT_EQ(Size(535, 360), ad->mMainView()->bounds().size);
    EXPECT_EQ(Rect(0, 303, 535, 57), ad->mMainView()->viewWithTag(FullScreenAD::kBarTag)->frame());
    EXPECT_EQ(Rect(478, 0, 57, 57), ad->mMainView()->viewWithTag(FullScreenAD::kCloseTag)->frame());
    auto toggle = std::dynamic_pointer_cast<Button>(ad->mMainView()->viewWithTag(FullScreenAD::kToggleTag));
    EXPECT_EQ(Rect(15, 0, 15, 57), toggle->frame());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(CommonFunc::getAdaptCoefficient(), ad->mMainView()->presented().transform.a);

    // The first press already shows the "down" image, so the toggle starts in the other state;
    // three presses prove that it goes there, back and there again.
    const std::vector<std::string> images = {"yjselecttipdown.png", "yjselectip.png", "yjselecttipdown.png"};
    for (const std::string& image : images) {
        toggle->sendActions();
        EXPECT_EQ(image, toggle->imageName());
    }

    Environment::shared().setScreenSize(Size(375, 667));
    ad->willRotateToInterfaceOrientation(1, 0.3);
    MainLoop::main().advance(0.3);
    EXPECT_EQ("yjadtemplate1.png", picture->imageName());
    // The upright picture is centred on the unchanged 535 x 360 panel: 97.5 + 340 / 2 = 267.5 and
    // -77.5 + 515 / 2 = 180. Being taller than the panel, it needs the negative y.
    EXPECT_EQ(Rect(97.5, -77.5, 340, 515), picture->frame());
    EXPECT_EQ(Point(187.5, 333.5), ad->mMainView()->center());

    std::dynamic_pointer_cast<Button>(ad->mMainView()->viewWithTag(FullScreenAD::kCloseTag))->sendActions();
    MainLoop::main().advance(0.15);
    // Halfway through the fade the platform must still hold the window; it lets go once 0.3 s have
    // passed, here at 0.31.
    EXPECT_LT(platform->mWindow()->presented().alpha, 1);
    MainLoop::main().advance(0.16);
    EXPECT_EQ(nullptr, platform->mWindow());
}

}  // namespace
}  // namespace stage::account::test
