// The welcome banner: its layout, its timeline on the virtual clock and a turn of the screen.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/PopupFrame.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ScratchPreferences.h"

namespace stage::account::test {
namespace {

// Keeps the clock's time of each call, so a test can check both how often and when the banner
// closed.
struct CountingPopupDelegate : PopupFrameDelegate {
    std::vector<double> calls;
    void closePopupFrame() override { calls.push_back(MainLoop::main().now()); }
};

class PopupFrameTest : public AccountKitTest {
protected:
    // The accounts are saved before the banner is built, because it shows the first of them.
    // Asking for view() builds the banner's content, and since the clock is not advanced here, the
    // times in the tests count from zero.
    void SetUp() override {
        AccountKitTest::SetUp();
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray(
            {UserInfo::createInstance(1, std::string("YJ1"), std::string("玩家一"), std::string("D1")),
             UserInfo::createInstance(2, std::string("138"), std::string("Other"), std::string("D2"))}));
        banner = PopupFrame::create();
        banner->setDelegate(delegate);
        banner->view();
    }
    // Declared as a member, so it is constructed before SetUp saves the accounts.
    ScratchPreferences writable;
    std::shared_ptr<PopupFrame> banner;
    std::shared_ptr<CountingPopupDelegate> delegate = std::make_shared<CountingPopupDelegate>();
};

TEST_F(PopupFrameTest, BannerShowsTheFirstAccountAboveTheScreen) {
    const std::shared_ptr<View>& top = banner->mTopView();
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(banner->view().get(), top->superview().get());
    // Starts above the screen, with its lower edge at -125 + 95 = -30, and centred across: (667 -
    // 220) / 2 = 223.5.
    EXPECT_EQ(Rect(223.5, -125, 220, 95), top->presented().frame());
    EXPECT_EQ(0.0, top->presented().alpha);
    EXPECT_TRUE(top->clipsToBounds());
    EXPECT_EQ(10.0, top->cornerRadius());
    ASSERT_EQ(3u, top->subviews().size());
    auto avatar = std::dynamic_pointer_cast<ImageView>(top->subviews()[0]);
    ASSERT_NE(nullptr, avatar);
    EXPECT_EQ(avatar->bounds().size.width / 2, avatar->center().x);
    // Half of the banner's height of 95.
    EXPECT_EQ(47.5, avatar->center().y);
    EXPECT_EQ(0.7, avatar->transform().a);
    ASSERT_EQ(1u, avatar->subviews().size());
    EXPECT_EQ("yjiconframe.png", std::dynamic_pointer_cast<ImageView>(avatar->subviews()[0])->imageName());
    auto nickname = std::dynamic_pointer_cast<Label>(top->subviews()[1]);
    auto greeting = std::dynamic_pointer_cast<Label>(top->subviews()[2]);
    ASSERT_NE(nullptr, nickname);
    ASSERT_NE(nullptr, greeting);
    EXPECT_EQ("玩家一", nickname->text());
    EXPECT_EQ(Rect(90, 25, 120, 16), nickname->frame());
    EXPECT_EQ("欢迎回来!", greeting->text());
    EXPECT_EQ(Rect(90, 55, 110, 13), greeting->frame());
}

// The timeline is 0.3 s in, 3 s at rest and 0.3 s out, which makes 3.6 s.
TEST_F(PopupFrameTest, SlidesInStaysThreeSecondsAndIsGoneAt3Point6) {
    // Copied rather than taken by reference, so the view can still be examined after the banner
    // has closed.
    const std::shared_ptr<View> top = banner->mTopView();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(Point(333.5, 77.5), top->presented().center);
    EXPECT_EQ(1.0, top->presented().alpha);
    MainLoop::main().advance(3.0);
    EXPECT_EQ(1.0, top->presented().alpha);
    MainLoop::main().advance(0.15);
    EXPECT_NEAR(0.5, top->presented().alpha, 1e-6);  // linear
    // Reaches 3.599 s, one step before the end: the view must still be in place and the delegate
    // not yet told.
    MainLoop::main().advance(0.149);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_NE(nullptr, top->superview());
    MainLoop::main().advance(0.001);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_NEAR(3.6, delegate->calls[0], 1e-6);
    EXPECT_EQ(nullptr, top->superview());
    // More time must not bring a second call.
    MainLoop::main().advance(10);
    EXPECT_EQ(1u, delegate->calls.size());
}

TEST_F(PopupFrameTest, TurningKeepsTheBannerCentredAtItsHeight) {
    // One second in, the banner is at rest, and the turn ends at 1.3 s, long before the fade. So
    // only the turn can move it: the centre follows the new width and the height stays at 77.5.
    MainLoop::main().advance(1);
    banner->willRotateToInterfaceOrientation(1, 0.3);
    MainLoop::main().advance(0.3);
    const Size portrait = CommonFunc::getScreenSizeByOrientation(1);
    EXPECT_EQ(Point(portrait.width / 2, 77.5), banner->mTopView()->presented().center);
}

TEST_F(PopupFrameTest, NoSavedAccountShowsAnEmptyNickname) {
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray({}));
    // A second banner is needed, since the one from SetUp was built while accounts were saved.
    auto empty = PopupFrame::create();
    empty->view();
    EXPECT_EQ("", std::dynamic_pointer_cast<Label>(empty->mTopView()->subviews()[1])->text());
}

}  // namespace
}  // namespace stage::account::test
