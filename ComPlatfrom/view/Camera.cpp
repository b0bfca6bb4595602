/*
 * Shows a capture screen that is laid out once in portrait and then turned as a whole to suit the
 * interface orientation. The device is opened first, since the buttons depend on the lens in use,
 * and it runs until a result or a cancel is handed to the delegate. A still arrives later on the
 * main loop, waits a short delay, gets an orientation tag and goes to a cropper. The tag is
 * remembered so that the finished crop can carry it too. A lens value of 0 means no usable input
 * and turns the capture and flash actions into no-ops.
 */
#include "ComPlatfrom/view/Camera.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/view/ScreenSlide.h"
#include "stage/foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {

constexpr double kCameraTopBar = 44;
constexpr double kCameraBottomBar = 88;
const char* const kGetCameraImageSelector = "getCameraImage";

bool cameraDebug() { return SaveLoginInfo::shareInstance()->debugMode(); }

std::shared_ptr<Button> cameraButton(const std::string& image, const Rect& frame) {
    auto button = Button::create(frame);
    button->setImage(CommonFunc::getBundleImageByName(image));
    return button;
}

// The same pixels at scale 1 with another orientation tag.
std::shared_ptr<Bitmap> retagged(const std::shared_ptr<Bitmap>& image, int orientation) {
    if (!image) return nullptr;
    // Scale 1 makes the size in points equal to the size in pixels.
    std::shared_ptr<Bitmap> plain = Bitmap::fromRGBA(image->pixelWidth(), image->pixelHeight(), image->rgba(), 1);
    return plain ? plain->withOrientation(orientation) : nullptr;
}

}  // namespace

std::shared_ptr<Camera> Camera::create() {
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<Camera> camera(new Camera(Rect(0, 0, screen.width, screen.height)));
    // The order matters: build() reads device_ and lens_ to enable the flash button and
    // orientation_ to turn the preview, and it needs the shared_ptr for its weak handlers.
    camera->setUpCapture();
    camera->orientation_ = Environment::shared().statusBarOrientation();
    camera->build(screen);
    camera->device_->startRunning();
    return camera;
}

// The delayed still is queued under this pointer, so it is withdrawn before the address becomes
// invalid.
Camera::~Camera() { MainLoop::main().cancelPreviousPerformRequests(this); }

void Camera::setUpCapture() {
    device_ = CameraDevice::current();
    const std::vector<int> lenses = device_->lensPositions();
    std::string error;
    // No camera or no access: no input, a black preview.
    if (!lenses.empty() && device_->openInput(lenses.front(), error) && device_->canAddInput(lenses.front()))
        lens_ = lenses.front();
}

void Camera::build(Size screen) {
    setBackgroundColor(Color::black());
    // Short side first, whatever the orientation. On a 480 by 320 screen the preview is 320 by
    // 480, centred at (240, 160), and a quarter turn makes it cover the screen exactly.
    const Size p(std::min(screen.width, screen.height), std::max(screen.width, screen.height));
    preview_ = View::create(Rect(0, 0, p.width, p.height));
    preview_->setBackgroundColor(Color::black());
    preview_->setCenter(Point(screen.width / 2, screen.height / 2));
    addSubview(preview_);

    tabView_ = View::create(Rect(0, 0, p.width, kCameraTopBar));
    tabView_->setBackgroundColor(Color::black());
    preview_->addSubview(tabView_);
    toolView_ = View::create(Rect(0, p.height - kCameraBottomBar, p.width, kCameraBottomBar));
    toolView_->setBackgroundColor(Color::black());
    preview_->addSubview(toolView_);

    std::weak_ptr<View> weak = weak_from_this();
    // Turns a member function into a button handler. The handler holds the camera weakly, because
    // the camera holds the buttons and a strong pointer would form a cycle.
    auto action = [weak](void (Camera::*method)()) {
        return [weak, method](Button&) {
            if (auto self = std::static_pointer_cast<Camera>(weak.lock())) ((*self).*method)();
        };
    };
    back_ = cameraButton("yjcancel.png", Rect(10, 0, 44, kCameraBottomBar));
    back_->addTarget(action(&Camera::clickBack));
    toolView_->addSubview(back_);
    snap_ = cameraButton("yjsnap.png", Rect());
    // The button starts with an empty frame and takes its size from the image, so it can only be
    // centred after this.
    snap_->sizeToFit();
    snap_->setCenter(Point(p.width / 2, kCameraBottomBar / 2));
    snap_->addTarget(action(&Camera::clickSnap));
    toolView_->addSubview(snap_);
    flash_ = cameraButton("yjcameraflash1.png", Rect(0, 0, 44, 44));
    flash_->addTarget(action(&Camera::clickFlash));
    tabView_->addSubview(flash_);
    switch_ = cameraButton("yjcameraswitch.png", Rect(p.width - 44, 0, 44, 44));
    switch_->addTarget(action(&Camera::clickSwitch));
    tabView_->addSubview(switch_);
    refreshFlashButton();
    setViewStatus(previewAngleFor(orientation_));
}

void Camera::refreshFlashButton() { flash_->setEnabled(lens_ != 0 && device_->hasFlash(lens_)); }

int Camera::flashMode() const { return lens_ == 0 ? 0 : device_->flashMode(lens_); }

// Values other than 1, 3 and 4 get a half turn, 2 included.
double Camera::previewAngleFor(int64_t orientation) {
    if (orientation == 1) return 0;
    if (orientation == 3) return -M_PI / 2;
    if (orientation == 4) return M_PI / 2;
    return M_PI;
}

// For orientations 3 and 4 the two lenses get opposite tags: 3 gives 0 for the back lens and 1 for
// the other. For the remaining orientations the lens makes no difference.
int Camera::fixOrientationTag(int64_t orientation, int lensPosition) {
    const bool back = lensPosition == 1;
    if (orientation == 1) return 3;
    if (orientation == 3) return back ? 0 : 1;
    if (orientation == 4) return back ? 1 : 0;
    return 2;
}

void Camera::setViewStatus(double angle) {
    previewAngle_ = angle;
    preview_->setTransform(Transform::rotation(angle));
    // The buttons sit inside the turned preview, so the opposite turn cancels it and keeps their
    // icons upright: at orientation 3 the preview turns by -90 degrees and each button by +90.
    for (const auto& button : {back_, snap_, flash_, switch_}) button->setTransform(Transform::rotation(-angle));
}

void Camera::clickBack() {
    std::shared_ptr<CameraProtocol> delegate = delegate_.lock();
    if (!delegate) return;
    // Capture stops before the delegate is told. With no delegate the screen stays open and the
    // device keeps running.
    device_->stopRunning();
    delegate->imageCameraDidCancel(this);
}

void Camera::clickSnap() {
    std::weak_ptr<View> weak = weak_from_this();
    // The result only says whether a capture was started. The image comes later, so the camera is
    // looked up again on delivery and once more after the shutter delay; a null or empty image is
    // dropped.
    const bool taken = lens_ != 0 && device_->captureStill(lens_, [weak](std::shared_ptr<Bitmap> image) {
        auto self = std::static_pointer_cast<Camera>(weak.lock());
        if (!self || !image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return;
        Camera* target = self.get();
        MainLoop::main().performAfterDelay(target, kGetCameraImageSelector, "", kShutterDelay, [weak, image]() {
            if (auto camera = std::static_pointer_cast<Camera>(weak.lock())) camera->getCameraImage(image);
        });
    });
    if (!taken && cameraDebug()) log("拍照失败!");
}

void Camera::getCameraImage(const std::shared_ptr<Bitmap>& image) {
    std::shared_ptr<ImageCropper> cropper = ImageCropper::create(fixOrientation(image));
    if (!cropper) return;
    cropper->setDelegate(std::static_pointer_cast<Camera>(shared_from_this()));
    cropper->setCenter(Point(bounds().size.width / 2, bounds().size.height / 2));
    cropper->setTag(kCropperTag);
    addSubview(cropper);
    ScreenSlide::enterFromRight(this, cropper.get());
}

std::shared_ptr<Bitmap> Camera::fixOrientation(const std::shared_ptr<Bitmap>& image) {
    // Kept in a member because the crop ends later, when orientation_ may have changed; the crop
    // must get the tag of the photo it came from.
    imgOrientation_ = fixOrientationTag(orientation_, lens_);
    return retagged(image, static_cast<int>(imgOrientation_));
}

void Camera::clickFlash() {
    if (lens_ == 0 || !device_->hasFlash(lens_)) return;
    if (!device_->lockForConfiguration(lens_)) {
        if (cameraDebug()) log("闪光灯设置失败");
        return;
    }
    static const struct {
        int mode;
        const char* image;
    } kNextFlash[] = {{2, "yjcameraflash2.png"}, {0, "yjcameraflash3.png"}, {1, "yjcameraflash1.png"}};
    // The table is indexed by the current mode, so repeated taps go 0, 2, 1 and back to 0. The
    // clamp keeps an unexpected mode inside the table.
    const int current = device_->flashMode(lens_);
    const auto& next = kNextFlash[std::clamp(current, 0, 2)];
    device_->setFlashMode(lens_, next.mode);
    // Each successful lock is paired with this release; the early returns above happen without the
    // lock.
    device_->unlockForConfiguration(lens_);
    flash_->setImage(CommonFunc::getBundleImageByName(next.image));
}

void Camera::clickSwitch() {
    const std::vector<int> lenses = device_->lensPositions();
    if (lenses.size() < 2) return;
    // Swaps 1 and 2. Without a lens the result is 0, which counts as a failed switch.
    const int wanted = lens_ == 2 ? 1 : lens_ == 1 ? 2 : 0;
    if (wanted == 0 || std::find(lenses.begin(), lenses.end(), wanted) == lenses.end()) {
        if (cameraDebug()) log("切换镜头失败");
        return;
    }
    std::string error;
    // lens_ is still the old lens here, so a failure leaves the camera as it was.
    if (!device_->openInput(wanted, error)) {
        if (cameraDebug()) log("切换镜头失败, error = %s", error.c_str());
        return;
    }
    // The old input goes back when the capture refuses the new one.
    if (device_->canAddInput(wanted)) lens_ = wanted;
    refreshFlashButton();
}

void Camera::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    if (std::shared_ptr<View> parent = superview())
        setCenter(Point(parent->bounds().size.width / 2, parent->bounds().size.height / 2));
    // Only the centre moves. The preview keeps its portrait size, which fits both orientations
    // once it is turned.
    preview_->setCenter(Point(size.width / 2, size.height / 2));
    orientation_ = orientation;
    if (auto cropper = std::dynamic_pointer_cast<ImageCropper>(viewWithTag(kCropperTag))) {
        cropper->setCenter(Point(size.width / 2, size.height / 2));
        cropper->runOrientation(orientation, size);
    }
    setViewStatus(previewAngleFor(orientation));
}

void Camera::imageCropperDidFinished(View* cropper, const std::shared_ptr<Bitmap>& image) {
    ScreenSlide::exitToRight(this, cropper);
    std::shared_ptr<CameraProtocol> delegate = delegate_.lock();
    if (!delegate) return;
    // Reached only with a living delegate; otherwise the live preview continues. A null crop is
    // reported as a cancel.
    device_->stopRunning();
    if (image)
        delegate->imageCameraDidFinished(this, retagged(image, static_cast<int>(imgOrientation_)));
    else
        delegate->imageCameraDidCancel(this);
}

// The device was never stopped for the cropper, so the user returns to a running preview and can
// take another photo.
void Camera::imageCropperDidCancel(View* cropper) { ScreenSlide::exitToRight(this, cropper); }

}  // namespace stage::account
