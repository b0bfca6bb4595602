// The avatar under its frame, read back from the drawn screen: the first login screen, the
// personal centre and the settings row show the avatar through the frame's clear middle,
// the frame's rim around it.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/controller/PersonalCenter.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/view/SetView.h"
#include "ScratchPreferences.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage::account::test {
namespace {

// The frame's rim starts this far from the avatar's centre, in the avatar's points.
constexpr double kRimInside = 28.5;

struct AvatarScreen {
    const char* name;
    // Opens the screen in a window and gives back its root view.
    std::function<std::shared_ptr<View>(std::shared_ptr<Window>&, std::shared_ptr<Controller>&)> open;
    // The frame's rim is drawn large enough here to be read back.
    bool rimReadable;
};

template <class Screen>
std::shared_ptr<View> openController(std::shared_ptr<Window>& window, std::shared_ptr<Controller>& keep) {
    std::shared_ptr<Screen> screen = Screen::create();
    keep = screen;
    const Size size = Environment::shared().screenSize();
    window = Window::create(Rect(0, 0, size.width, size.height));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    return screen->view();
}

const std::vector<AvatarScreen>& avatarScreens() {
    static const std::vector<AvatarScreen> screens = {
        {"FirstLogin", openController<FirstLogin>, true},
        {"PersonalCenter", openController<PersonalCenter>, true},
        {"SetView",
         [](std::shared_ptr<Window>& window, std::shared_ptr<Controller>&) {
             std::shared_ptr<View> panel = SetView::create();
             window = showFullScreen(panel);
             return panel;
         },
         false},
    };
    return screens;
}

class AvatarFrameTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray({UserInfo::createInstance(2, "13800000000", "老王", "D")}));
    }
    // The screen drawn after its opening animations, and the avatar's place in it.
    void draw(const AvatarScreen& screen, Rgba centreWanted) {
        std::shared_ptr<Window> window;
        std::shared_ptr<Controller> controller;
        std::shared_ptr<View> root = screen.open(window, controller);
        MainLoop::main().advance(1);
        std::shared_ptr<View> avatar = avatarUnder(root);
        ASSERT_NE(nullptr, avatar) << screen.name;
        std::shared_ptr<Bitmap> picture = WindowServer::shared().renderScreen(1);
        ASSERT_NE(nullptr, picture) << screen.name;
        const Rgba atCentre = drawnAtCentre(*picture, *avatar);
        EXPECT_TRUE(near(atCentre, centreWanted, 12)) << screen.name << ": " << atCentre;
        if (!screen.rimReadable) return;
        const Rect b = avatar->bounds();
        const Point rim = avatar->convertPoint(Point(b.midX() + kRimInside, b.midY()), nullptr);
        const Rgba atRim = rgbaAt(*picture, int(std::floor(rim.x)), int(std::floor(rim.y)));
        EXPECT_TRUE(near(atRim, Rgba{136, 136, 136, 255}, 20)) << screen.name << " rim: " << atRim;
    }

    ScratchPreferences writable;
};

TEST_F(AvatarFrameTest, TheDefaultAvatarShowsInsideItsFrame) {
    for (const AvatarScreen& screen : avatarScreens()) draw(screen, Rgba{210, 160, 80, 255});
}

TEST_F(AvatarFrameTest, AnUploadedAvatarShowsInsideItsFrame) {
    ASSERT_TRUE(solidImage(184, 30, 60, 220, 2)->writeToFile(CommonFunc::getPhotoImgPath(), 90));
    for (const AvatarScreen& screen : avatarScreens()) draw(screen, Rgba{30, 60, 220, 255});
}

}  // namespace
}  // namespace stage::account::test
