#pragma once
// The square avatar cropper: the image under a dark veil with a clear square, zoomed with a
// pinch and moved with a drag, springing back into its limits when a gesture ends.
// "裁剪" delivers the part of the image inside the square, "取消" goes back.
#include "ComPlatfrom/kit/View.h"

#include <memory>

namespace stage::account {

class Bitmap;
class ImageView;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class Toolbar;

class ImageCropperDelegate {
public:
    virtual ~ImageCropperDelegate() = default;
    virtual void imageCropperDidFinished(View* cropper, const std::shared_ptr<Bitmap>& image) = 0;
    virtual void imageCropperDidCancel(View* cropper) = 0;
};

class ImageCropper : public View {
public:
    static constexpr int kToolbarTag = 5075;
    static constexpr double kSpringBack = 0.3;

    // None for a missing image or one without pixels: nothing to crop.
    static std::shared_ptr<ImageCropper> create(std::shared_ptr<Bitmap> image);
    // Held weakly: the opener holds the cropper in its view tree.
    void setDelegate(const std::shared_ptr<ImageCropperDelegate>& delegate) { delegate_ = delegate; }

    const Rect& cropFrame() const { return cropFrame_; }
    const Rect& oldFrame() const { return oldFrame_; }
    const Rect& largeFrame() const { return largeFrame_; }
    const Rect& latestFrame() const { return latestFrame_; }
    const std::shared_ptr<ImageView>& showImgView() const { return showImgView_; }
    const std::shared_ptr<View>& overlayView() const { return overlayView_; }
    const std::shared_ptr<View>& ratioView() const { return ratioView_; }
    const std::shared_ptr<Bitmap>& originalImage() const { return originalImage_; }

    // The stored pixels getSubImage takes: the square mapped through the image's
    // orientation, extended outward to whole pixels and clipped to the image.
    Rect cropRect() const;
    // Those pixels, at scale 1, with the image's orientation tag so they show what the
    // square showed.
    std::shared_ptr<Bitmap> getSubImage() const;
    void confirm();
    void cancel();
    void runOrientation(int64_t orientation, Size size);

    // The gesture handlers and the corrections.
    void pinchView(PinchGestureRecognizer& pinch);
    void panView(PanGestureRecognizer& pan);
    Rect handleScaleOverflow(const Rect& rect) const;
    Rect handleBorderOverflow(const Rect& rect) const;

private:
    explicit ImageCropper(const Rect& frame) : View(frame) {}
    void build(Size screen);
    void initView(Size screen);
    void initControlBtn(Size screen);
    void overlayClipping();
    void springTo(const Rect& rect);

    Rect cropFrame_;
    Rect oldFrame_;
    Rect largeFrame_;
    Rect latestFrame_;
    std::shared_ptr<Bitmap> originalImage_;
    std::shared_ptr<ImageView> showImgView_;
    std::shared_ptr<View> overlayView_;
    std::shared_ptr<View> ratioView_;
    std::shared_ptr<Toolbar> toolbar_;
    std::weak_ptr<ImageCropperDelegate> delegate_;
};

}  // namespace stage::account
