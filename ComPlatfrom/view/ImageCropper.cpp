/*
 * Shows a photo behind a fixed square, lets the player pinch and drag it, and cuts the part inside
 * the square out of the stored pixels. Gestures move the image view freely; when one ends, the
 * frame is corrected for size and then position, and springTo stores it in latestFrame_. Cropping
 * reads latestFrame_ and not the view, so it works from the last settled position. cropFrame_ is
 * the square on screen, and the fitted and largest sizes are derived from it once, when the views
 * are built.
 */
#include "ComPlatfrom/view/ImageCropper.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Toolbar.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {

constexpr double kVeilAlpha = 0.8;
constexpr double kToolbarHeight = 44;
// Counts from the fitted size, not from the photo's own size.
constexpr double kLargestZoom = 3;

// No orientation is given at creation, so the longer side decides. A 480 x 320 screen gives (80,
// 0, 320, 320) and a 320 x 480 one gives (0, 80, 320, 320).
Rect squareForCreation(Size screen) {
    if (screen.width > screen.height)
        return Rect((screen.width - screen.height) / 2, 0, screen.height, screen.height);
    return Rect(0, (screen.height - screen.width) / 2, screen.width, screen.width);
}

// Trusts the orientation and not the sides, so the size must already be the rotated one:
// orientation 3 with 320 x 480 would give a square of 480 starting at x = -80.
Rect squareForOrientation(int64_t orientation, Size screen) {
    if (orientation == 3 || orientation == 4)
        return Rect((screen.width - screen.height) / 2, 0, screen.height, screen.height);
    return Rect(0, (screen.height - screen.width) / 2, screen.width, screen.width);
}

Rect centredOn(Point centre, Size size) {
    return Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

bool finiteRect(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

std::shared_ptr<ImageCropper> ImageCropper::create(std::shared_ptr<Bitmap> image) {
    // Callers must expect null for a missing or empty image; the later divisions by its width and
    // height rely on this check.
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return nullptr;
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<ImageCropper> cropper(new ImageCropper(Rect(0, 0, screen.width, screen.height)));
    cropper->originalImage_ = std::move(image);
    // Needs the finished shared_ptr, because the gesture and toolbar callbacks take
    // weak_from_this(), which is still empty during construction.
    cropper->build(screen);
    return cropper;
}

void ImageCropper::build(Size screen) {
    // Set first because initView derives its frames from the square. The toolbar comes last so
    // that it lies above image and veil.
    cropFrame_ = squareForCreation(screen);
    setBackgroundColor(Color::black());
    initView(screen);
    initControlBtn(screen);
}

void ImageCropper::initView(Size screen) {
    const Size image = originalImage_->size();
    double w = image.width / 2, h = image.height / 2;
    // A photo whose half size fits the screen is enlarged until it covers the screen, by the
    // larger of the two ratios; others start at half size. For 320 x 240 on a 320 x 480 screen,
    // the half is 160 x 120, the ratios are 2 and 4, and the photo starts at 640 x 480.
    if (w <= screen.width && h < screen.height) {
        const double k = std::max(static_cast<double>(static_cast<float>(screen.width / w)),
                                  static_cast<double>(static_cast<float>(screen.height / h)));
        w *= k;
        h *= k;
    }
    latestFrame_ = centredOn(Point(cropFrame_.midX(), cropFrame_.midY()), Size(w, h));
    showImgView_ = ImageView::create(latestFrame_, originalImage_);
    addSubview(showImgView_);

    // The fitted frame is the largest one with the photo's proportions inside the square, and the
    // lower limit for zooming. With a side of 320, a 400 x 300 photo fits at 320 x 240, 40 below
    // the square's top.
    const double c = cropFrame_.size.width;
    if (w < h) {
        const double t = image.width * c / image.height;
        oldFrame_ = Rect(cropFrame_.minX() + (c - t) / 2, cropFrame_.minY(), t, c);
    } else {
        const double u = image.height * c / image.width;
        oldFrame_ = Rect(cropFrame_.minX(), cropFrame_.minY() + (c - u) / 2, c, u);
    }
    largeFrame_ = Rect(0, 0, kLargestZoom * oldFrame_.size.width, kLargestZoom * oldFrame_.size.height);

    // The cropper owns the recognizers, so a strong reference in their callbacks would keep it
    // alive forever.
    std::weak_ptr<View> weak = weak_from_this();
    addGestureRecognizer(PinchGestureRecognizer::create([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<ImageCropper>(weak.lock()))
            self->pinchView(static_cast<PinchGestureRecognizer&>(g));
    }));
    addGestureRecognizer(PanGestureRecognizer::create([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<ImageCropper>(weak.lock()))
            self->panView(static_cast<PanGestureRecognizer&>(g));
    }));

    overlayView_ = View::create(Rect(0, 0, screen.width, screen.height));
    // Veil and border lie over the image but take no touches, which leaves pinch and pan to the
    // cropper itself.
    overlayView_->setUserInteractionEnabled(false);
    addSubview(overlayView_);
    ratioView_ = View::create(cropFrame_);
    ratioView_->setBorder(1, Color::rgb(211, 211, 211));
    ratioView_->setUserInteractionEnabled(false);
    addSubview(ratioView_);
    overlayClipping();
}

void ImageCropper::initControlBtn(Size screen) {
    toolbar_ = Toolbar::create(Rect(0, screen.height - kToolbarHeight, screen.width, kToolbarHeight));
    toolbar_->setTag(kToolbarTag);
    toolbar_->setBackgroundColor(Color::black(0.5));
    std::weak_ptr<View> weak = weak_from_this();
    auto call = [weak](void (ImageCropper::*method)()) {
        return [weak, method]() {
            if (auto self = std::static_pointer_cast<ImageCropper>(weak.lock())) ((*self).*method)();
        };
    };
    toolbar_->setItems({ToolbarItem{"取消", false, call(&ImageCropper::cancel)}, ToolbarItem{"", true, nullptr},
                        ToolbarItem{"裁剪", false, call(&ImageCropper::confirm)}});
    addSubview(toolbar_);
}

// The veil is four dark pieces around the square, so the square stays clear.
void ImageCropper::overlayClipping() {
    // Walks a copy, because removing a piece changes the list of subviews.
    for (auto piece : std::vector<std::shared_ptr<View>>(overlayView_->subviews())) piece->removeFromSuperview();
    const Size o = overlayView_->bounds().size;
    const Rect& s = cropFrame_;
    const Rect pieces[] = {Rect(0, 0, s.minX(), o.height), Rect(s.maxX(), 0, o.width - s.maxX(), o.height),
                           Rect(0, 0, o.width, s.minY()), Rect(0, s.maxY(), o.width, o.height - s.maxY())};
    for (const Rect& r : pieces) {
        // The square spans the shorter side, so two of the four pieces are normally empty. On 320
        // x 480 just the strips of 80 above and below remain.
        if (r.isEmpty()) continue;
        auto piece = View::create(r);
        piece->setBackgroundColor(Color::black(kVeilAlpha));
        piece->setUserInteractionEnabled(false);
        overlayView_->addSubview(piece);
    }
}

void ImageCropper::springTo(const Rect& rect) {
    // Stored before the animation runs, so a crop requested during the spring already uses the
    // final frame. The animation captures the image view and does not need the cropper.
    latestFrame_ = rect;
    std::shared_ptr<ImageView> image = showImgView_;
    View::animate(kSpringBack, [image, rect]() { image->setFrame(rect); });
}

// Scales the image about its own centre, not about the fingers. At the end the size is corrected
// before the position, because the position limits depend on the final size.
void ImageCropper::pinchView(PinchGestureRecognizer& pinch) {
    const auto state = pinch.state();
    if (state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed) {
        const double k = pinch.scale();
        const Rect shown = showImgView_->frame();
        const Rect scaled = centredOn(Point(shown.midX(), shown.midY()), Size(shown.size.width * k, shown.size.height * k));
        // A scale of 0 leaves an empty image; the end of the gesture restores the fitted size.
        if (std::isfinite(k) && k >= 0 && finiteRect(scaled)) showImgView_->setFrame(scaled);
        // Makes the next scale count from this step. Without it the steps would compound: readings
        // of 1.1 and then 1.2 would enlarge the image 1.32 times.
        pinch.setScale(1);
    } else if (state == GestureRecognizer::State::Ended || state == GestureRecognizer::State::Cancelled) {
        // A cancelled pinch is corrected too: the image never rests outside its limits.
        springTo(handleBorderOverflow(handleScaleOverflow(showImgView_->frame())));
    }
}

void ImageCropper::panView(PanGestureRecognizer& pan) {
    const auto state = pan.state();
    if (state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed) {
        const Point a(cropFrame_.midX(), cropFrame_.midY());
        const Point v = showImgView_->center();
        // The image's width relative to the square sets how far it may wander, on both axes. With
        // an anchor of 160 and q of 2 the reach is 320; an image centre 80 away follows at 1 - 80
        // / 320 = 0.75, so 10 points of finger travel move it 7.5.
        const double q = showImgView_->frame().size.width / cropFrame_.size.width;
        // The farther from the square's centre, the less the image follows; never backwards.
        auto damping = [q](double anchor, double at) {
            const double reach = anchor * q;
            // Without a usable reach the image stays put, and no division by zero can put a NaN
            // into its centre.
            if (!(reach > 0) || !std::isfinite(reach)) return 0.0;
            return std::clamp(1 - std::fabs(anchor - at) / reach, 0.0, 1.0);
        };
        const Point t = pan.translationInView(this);
        showImgView_->setCenter(Point(v.x + damping(a.x, v.x) * t.x, v.y + damping(a.y, v.y) * t.y));
        // Cleared after each step, since the movement has been added to the centre already.
        pan.setTranslation(Point(0, 0), this);
    } else if (state == GestureRecognizer::State::Ended || state == GestureRecognizer::State::Cancelled) {
        // A pan leaves the size alone, so the position is all that needs correcting.
        springTo(handleBorderOverflow(showImgView_->frame()));
    }
}

// Keeps the centre and swaps in a limit size when the width, or in landscape the height, is out of
// range. With a fitted size of 320 x 240 in portrait, a width of 200 returns to 320 x 240 and one
// of 1200 is cut to 960 x 720.
Rect ImageCropper::handleScaleOverflow(const Rect& rect) const {
    const int orientation = Environment::shared().statusBarOrientation();
    const bool landscape = orientation == 3 || orientation == 4;
    auto dimension = [landscape](const Rect& r) { return landscape ? r.size.height : r.size.width; };
    Point centre(rect.midX(), rect.midY());
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) centre = Point(cropFrame_.midX(), cropFrame_.midY());
    // An empty or broken rectangle counts as below the fitted size.
    if (!finiteRect(rect) || dimension(oldFrame_) > dimension(rect)) return centredOn(centre, oldFrame_.size);
    if (dimension(largeFrame_) < dimension(rect)) return centredOn(centre, largeFrame_.size);
    return rect;
}

// Treats each axis alone: an image smaller than the square is centred in it, a larger one may
// leave no gap at its edges. For a square from 0 to 320 and an image 400 wide, x = 20 becomes 0
// and x = -100 becomes -80.
Rect ImageCropper::handleBorderOverflow(const Rect& rect) const {
    Rect r = rect;
    const Rect& s = cropFrame_;
    if (s.size.width > r.size.width)
        r.origin.x = s.midX() - r.size.width / 2;
    else if (r.minX() > s.minX())
        r.origin.x = s.minX();
    else if (r.maxX() < s.maxX())
        r.origin.x = s.maxX() - r.size.width;
    if (s.size.height > r.size.height)
        r.origin.y = s.midY() - r.size.height / 2;
    else if (r.minY() > s.minY())
        r.origin.y = s.minY();
    else if (r.maxY() < s.maxY())
        r.origin.y = s.maxY() - r.size.height;
    return r;
}

Rect ImageCropper::cropRect() const {
    const Size image = originalImage_->size();
    const Rect& l = latestFrame_;
    const double c = cropFrame_.size.width;
    if (!(l.size.width > 0) || !(image.width > 0)) return Rect();
    // Screen points per image point; dividing by it carries the square into the photo. A 400 x 300
    // photo shown at (-160, 80) with 640 x 480 gives 1.6, so a square at (0, 80) with side 320
    // becomes (100, 0) with side 200.
    const double s = l.size.width / image.width;
    double x0 = (cropFrame_.minX() - l.minX()) / s, y0 = (cropFrame_.minY() - l.minY()) / s, side = c / s;
    // When the image is narrower than the square, its full width becomes the side and the cut is
    // centred vertically. A 300 x 400 photo shown 240 wide has a side of 400 at first, which
    // becomes 300 with y0 moved down by 50.
    if (l.size.width < c) {
        x0 = 0;
        y0 += (side - image.width) / 2;
        side = image.width;
    }
    if (l.size.height < c) {
        y0 = 0;
        x0 += (side - image.height) / 2;
        side = image.height;
    }
    // Shown points to shown pixels, then through the orientation onto the stored pixels.
    const double k = originalImage_->scale();
    double x = x0 * k, y = y0 * k;
    const double n = side * k;
    const double pw = originalImage_->pixelWidth(), ph = originalImage_->pixelHeight();
    // The stored pixels may be turned relative to the shown photo, so the square is turned with
    // them. For 400 x 300 stored pixels in case 2, a shown square at (0, 20) with side 300 swaps
    // to (20, 0) and ends at x = 400 - 20 - 300 = 80.
    switch (originalImage_->orientation()) {
    case 1: x = pw - x - n, y = ph - y - n; break;
    case 2: std::swap(x, y), x = pw - x - n; break;
    case 3: std::swap(x, y), y = ph - y - n; break;
    default: break;
    }
    // Rounds outwards and then clamps to the bitmap, so a partly covered pixel is kept: a start of
    // 10.4 and a side of 100 give 10 to 111. The two sides can therefore differ by a pixel.
    const double left = std::max(0.0, std::floor(x)), top = std::max(0.0, std::floor(y));
    const double right = std::min(pw, std::ceil(x + n)), bottom = std::min(ph, std::ceil(y + n));
    if (!(right > left) || !(bottom > top)) return Rect();
    return Rect(left, top, right - left, bottom - top);
}

std::shared_ptr<Bitmap> ImageCropper::getSubImage() const {
    const Rect r = cropRect();
    if (r.isEmpty()) return nullptr;
    // The rectangle has whole edges inside the bitmap, so the casts lose nothing and the row
    // copies stay within the source.
    const int x = static_cast<int>(r.minX()), y = static_cast<int>(r.minY());
    const int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
    const int stride = originalImage_->pixelWidth() * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int row = 0; row < h; ++row)
        std::copy_n(originalImage_->rgba().data() + static_cast<size_t>(y + row) * stride + static_cast<size_t>(x) * 4,
                    static_cast<size_t>(w) * 4, pixels.data() + static_cast<size_t>(row) * w * 4);
    std::shared_ptr<Bitmap> sub = Bitmap::fromRGBA(w, h, std::move(pixels), 1);
    // The pixels were copied in stored order, so the cut needs the photo's orientation again to be
    // shown the same way up.
    return sub ? sub->withOrientation(originalImage_->orientation()) : nullptr;
}

void ImageCropper::confirm() {
    std::shared_ptr<ImageCropperDelegate> delegate = delegate_.lock();
    // The image handed over can be null when the crop is empty. The cropper does not close itself;
    // that is left to the delegate.
    if (delegate) delegate->imageCropperDidFinished(this, getSubImage());
}

void ImageCropper::cancel() {
    std::shared_ptr<ImageCropperDelegate> delegate = delegate_.lock();
    if (delegate) delegate->imageCropperDidCancel(this);
}

void ImageCropper::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    setBackgroundColor(Color::black());
    const Rect old = cropFrame_;
    // A rotation that swaps the screen's sides keeps the square's side, so the fitted and largest
    // sizes remain valid and are not recomputed.
    cropFrame_ = squareForOrientation(orientation, size);
    // Image and latestFrame_ move with the square's centre, which keeps the selected part the
    // same. From 320 x 480 to 480 x 320 the centre goes from (160, 240) to (240, 160), a shift of
    // 80 and -80.
    const double dx = cropFrame_.midX() - old.midX(), dy = cropFrame_.midY() - old.midY();
    const Point c = showImgView_->center();
    showImgView_->setCenter(Point(c.x + dx, c.y + dy));
    latestFrame_.origin = Point(latestFrame_.origin.x + dx, latestFrame_.origin.y + dy);
    overlayView_->setFrame(Rect(0, 0, size.width, size.height));
    ratioView_->setFrame(cropFrame_);
    // Has to follow the new veil frame and the new square, as it reads both.
    overlayClipping();
    toolbar_->setFrame(Rect(0, size.height - kToolbarHeight, size.width, kToolbarHeight));
}

}  // namespace stage::account
