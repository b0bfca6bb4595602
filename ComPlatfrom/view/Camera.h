#pragma once
// The avatar camera: a full-screen preview with flash and lens buttons on top and back and
// shutter below. A photo is tagged with the orientation of the interface and the lens and
// handed to the cropper; the crop goes back to the opener with the same tag.
#include "ComPlatfrom/view/CameraDevice.h"
#include "ComPlatfrom/view/ImageCropper.h"

#include <cstdint>

namespace stage::account {

class Button;

class CameraProtocol {
public:
    virtual ~CameraProtocol() = default;
    virtual void imageCameraDidFinished(View* camera, const std::shared_ptr<Bitmap>& image) = 0;
    virtual void imageCameraDidCancel(View* camera) = 0;
};

class Camera : public View, public ImageCropperDelegate {
public:
    static constexpr int kCropperTag = 5059;
    static constexpr double kShutterDelay = 0.3;

    static std::shared_ptr<Camera> create();
    ~Camera() override;
    // Held weakly: the opener holds the camera in its view tree.
    void setDelegate(const std::shared_ptr<CameraProtocol>& delegate) { delegate_ = delegate; }

    int64_t mOrientation() const { return orientation_; }
    int64_t mImgOrientation() const { return imgOrientation_; }
    // 0 off, 1 on, 2 auto; 0 without a lens.
    int flashMode() const;
    // 1 back, 2 front, 0 none.
    int lensPosition() const { return lens_; }
    const std::shared_ptr<View>& mPreview() const { return preview_; }
    const std::shared_ptr<Button>& mBack() const { return back_; }
    const std::shared_ptr<Button>& mSnap() const { return snap_; }
    const std::shared_ptr<Button>& mFlash() const { return flash_; }
    const std::shared_ptr<Button>& mSwtich() const { return switch_; }
    double previewAngle() const { return previewAngle_; }

    void clickSnap();
    void clickFlash();
    void clickSwitch();
    void clickBack();
    void setViewStatus(double angle);
    void runOrientation(int64_t orientation, Size size);
    void getCameraImage(const std::shared_ptr<Bitmap>& image);
    std::shared_ptr<Bitmap> fixOrientation(const std::shared_ptr<Bitmap>& image);
    // The image orientation for an interface orientation and a lens position.
    static int fixOrientationTag(int64_t orientation, int lensPosition);
    static double previewAngleFor(int64_t orientation);

    void imageCropperDidFinished(View* cropper, const std::shared_ptr<Bitmap>& image) override;
    void imageCropperDidCancel(View* cropper) override;

private:
    explicit Camera(const Rect& frame) : View(frame) {}
    void setUpCapture();
    void build(Size screen);
    void refreshFlashButton();

    std::shared_ptr<CameraDevice> device_;
    int lens_ = 0;
    int64_t orientation_ = 1;
    int64_t imgOrientation_ = 0;
    double previewAngle_ = 0;
    std::shared_ptr<View> preview_;
    std::shared_ptr<View> tabView_;
    std::shared_ptr<View> toolView_;
    std::shared_ptr<Button> back_;
    std::shared_ptr<Button> snap_;
    std::shared_ptr<Button> flash_;
    std::shared_ptr<Button> switch_;
    std::weak_ptr<CameraProtocol> delegate_;
};

}  // namespace stage::account
