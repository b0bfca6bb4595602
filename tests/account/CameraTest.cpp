// The avatar camera over the fake camera and the default (no camera): orientation tags,
// flash cycle, lens switch, preview angles and the photo's way through the cropper.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/view/Camera.h"
#include "ComPlatfrom/view/FakeCamera.h"
#include "support/LogCapture.h"

#include <cmath>

namespace stage::account::test {
namespace {

// Runs the camera screen against a scripted device, installed before the screen is created.
// Presses are made by calling the click methods directly, and results are read from the screen's
// state, the device's counters and this recording delegate. A photo passes from the snap through a
// delayed cropper, which either returns to the running camera or delivers the picture and stops
// it. The last case uses the default device, which has no camera.
struct RecordingCameraDelegate : CameraProtocol {
    std::vector<std::shared_ptr<Bitmap>> finished;
    int cancelled = 0;
    void imageCameraDidFinished(View*, const std::shared_ptr<Bitmap>& image) override { finished.push_back(image); }
    void imageCameraDidCancel(View*) override { ++cancelled; }
};

class CameraTest : public AccountKitTest {
protected:
    void TearDown() override {
        // The screen is dropped before the default device is put back, so it does not outlast the
        // device it was opened with. Resetting the login info also undoes the debug mode that one
        // case turns on.
        window.reset();
        camera.reset();
        CameraDevice::install(nullptr);
        SaveLoginInfo::shareInstance()->reset();
        AccountKitTest::TearDown();
    }
    // The device must be installed before Camera::create(). Null selects the default without a
    // camera. A second call in one test replaces the earlier screen and window.
    void open(std::shared_ptr<CameraDevice> device) {
        CameraDevice::install(std::move(device));
        camera = Camera::create();
        camera->setDelegate(delegate);
        window = showFullScreen(camera);
    }
    std::shared_ptr<Camera> camera;
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingCameraDelegate> delegate = std::make_shared<RecordingCameraDelegate>();
};

TEST_F(CameraTest, OrientationTagsByInterfaceAndLens) {
    struct Case {
        int64_t orientation;
        int back, front;
    };
    // The lens matters for the two landscape codes alone: 3 gives tag 0 with the back lens and 1
    // with the front, and 4 the reverse. Code 0 is treated like 2.
    const std::vector<Case> cases = {{1, 3, 3}, {3, 0, 1}, {4, 1, 0}, {2, 2, 2}, {0, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.back, Camera::fixOrientationTag(c.orientation, 1)) << c.orientation;
        EXPECT_EQ(c.front, Camera::fixOrientationTag(c.orientation, 2)) << c.orientation;
    }
}

TEST_F(CameraTest, FlashCyclesThroughItsThreeModes) {
    auto device = FakeCamera::create(2, true, false, nullptr);
    open(device);
    EXPECT_TRUE(camera->mFlash()->isEnabled());
    EXPECT_EQ("yjcameraflash1.png", camera->mFlash()->imageName());
    // Presses go 2, 1, 0 and round to 2 again; the fourth step is there to show the wrap.
    const std::vector<std::pair<int, std::string>> steps = {
        {2, "yjcameraflash2.png"}, {1, "yjcameraflash1.png"}, {0, "yjcameraflash3.png"}, {2, "yjcameraflash2.png"}};
    for (const auto& [mode, image] : steps) {
        camera->clickFlash();
        EXPECT_EQ(mode, camera->flashMode());
        EXPECT_EQ(image, camera->mFlash()->imageName());
        // The configuration lock has to be given back after each change.
        EXPECT_FALSE(device->isLocked());
    }
    // Without the configuration lock nothing changes.
    device->setLockRefused(true);
    // A press that took effect would move from 2 to 1, so an unchanged mode and picture show that
    // it was refused.
    camera->clickFlash();
    EXPECT_EQ(2, camera->flashMode());
    EXPECT_EQ("yjcameraflash2.png", camera->mFlash()->imageName());
}

TEST_F(CameraTest, LensSwitchFollowsTheLensesPresent) {
    open(FakeCamera::create(1, true, false, nullptr));
    camera->clickSwitch();
    // With a single lens there is nothing to switch to, so the position stays at 1.
    EXPECT_EQ(1, camera->lensPosition());

    auto device = FakeCamera::create(2, true, false, nullptr);
    open(device);
    camera->clickSwitch();
    EXPECT_EQ(2, camera->lensPosition());
    // The flash button is disabled while the front lens is in use and comes back with the rear
    // one.
    EXPECT_FALSE(camera->mFlash()->isEnabled());
    camera->clickSwitch();
    EXPECT_EQ(1, camera->lensPosition());
    EXPECT_TRUE(camera->mFlash()->isEnabled());
    // An input that cannot be made, or one the capture refuses: the lens in use stays.
    device->setInputFails(true);
    camera->clickSwitch();
    EXPECT_EQ(1, camera->lensPosition());
    // The first failure is cleared so that the refusal by the capture is tested by itself.
    device->setInputFails(false);
    device->setRefusesInput(true);
    camera->clickSwitch();
    EXPECT_EQ(1, camera->lensPosition());
    EXPECT_TRUE(camera->mFlash()->isEnabled());
}

TEST_F(CameraTest, PreviewTurnsWithTheInterfaceAndTheButtonsStayUpright) {
    open(FakeCamera::create(2, true, true, nullptr));
    EXPECT_EQ(M_PI / 2, camera->previewAngle());  // the fixture's landscape left
    // Code 7 is outside the four orientations and falls back to the half turn of code 2.
    const std::vector<std::pair<int64_t, double>> cases = {{1, 0}, {3, -M_PI / 2}, {4, M_PI / 2}, {2, M_PI}, {7, M_PI}};
    for (const auto& [code, angle] : cases) {
        camera->runOrientation(code, Size(667, 375));
        EXPECT_EQ(angle, camera->previewAngle()) << code;
        EXPECT_EQ(code, camera->mOrientation());
        EXPECT_EQ(Transform::rotation(angle), camera->mPreview()->transform());
        // The button gets the opposite angle, which cancels the preview's turn.
        EXPECT_EQ(Transform::rotation(-angle), camera->mSnap()->transform());
        EXPECT_EQ(Point(333.5, 187.5), camera->mPreview()->center());
    }
    // Turning goes through the transform, so the bounds stay portrait; a quarter turn of 375 x 667
    // covers the 667 x 375 screen.
    EXPECT_EQ(Size(375, 667), camera->mPreview()->bounds().size);
}

TEST_F(CameraTest, APhotoIsTaggedCroppedAndDeliveredWithItsTag) {
    auto device = FakeCamera::create(2, true, true, gradientImage(320, 240));
    open(device);
    camera->runOrientation(1, Size(667, 375));
    camera->clickSwitch();
    // Turned after the lens switch, so the tag must follow both: code 3 with the front lens gives
    // 1, while the back lens would give 0 and code 1 would give 3.
    camera->runOrientation(3, Size(667, 375));
    camera->clickSnap();
    EXPECT_EQ(1, device->stillsTaken());
    // The cropper opens 0.3 s after the snap, so it must be absent at 0.29 and present one step
    // later.
    MainLoop::main().advance(0.29);
    EXPECT_EQ(nullptr, camera->viewWithTag(Camera::kCropperTag));
    MainLoop::main().advance(0.01);
    auto cropper = std::dynamic_pointer_cast<ImageCropper>(camera->viewWithTag(Camera::kCropperTag));
    ASSERT_NE(nullptr, cropper);
    // Landscape right with the front lens: down.
    EXPECT_EQ(1, camera->mImgOrientation());
    EXPECT_EQ(1, cropper->originalImage()->orientation());

    cropper->cancel();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, camera->viewWithTag(Camera::kCropperTag));
    // Cancelling the cropper returns to a live camera, which lets the second photo be taken
    // without reopening the screen.
    EXPECT_TRUE(device->isRunning());

    camera->clickSnap();
    MainLoop::main().advance(0.3);
    cropper = std::dynamic_pointer_cast<ImageCropper>(camera->viewWithTag(Camera::kCropperTag));
    ASSERT_NE(nullptr, cropper);
    cropper->confirm();
    // Delivery happens within confirm(), with no time advanced, and the capture stops with it.
    ASSERT_EQ(1u, delegate->finished.size());
    EXPECT_EQ(1, delegate->finished[0]->orientation());
    EXPECT_EQ(1, delegate->finished[0]->scale());
    EXPECT_FALSE(device->isRunning());
}

TEST_F(CameraTest, TheDefaultCameraDoesNothingAndCrashesNothing) {
    SaveLoginInfo::shareInstance()->setDebugMode(true);
    stage::test::LogCapture log;
    open(nullptr);
    // Position 0 means no lens is in use; real lenses are 1 and 2.
    EXPECT_EQ(0, camera->lensPosition());
    EXPECT_FALSE(camera->mFlash()->isEnabled());
    camera->clickSnap();
    camera->clickFlash();
    camera->clickSwitch();
    // Longer than the 0.3 s a cropper needs to open, so its absence shows that no photo went
    // through.
    MainLoop::main().advance(1);
    EXPECT_EQ(nullptr, camera->viewWithTag(Camera::kCropperTag));
    EXPECT_NE(std::string::npos, stage::test::LogCapture::all().find("拍照失败!"));
    // Leaving must work without a camera too, and reports one cancel.
    camera->mBack()->sendActions();
    EXPECT_EQ(1, delegate->cancelled);
}

}  // namespace
}  // namespace stage::account::test
