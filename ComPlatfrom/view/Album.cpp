/*
 * Builds a scrolling grid of photo tiles under a title bar and reports one chosen image, or none,
 * to a delegate. The views are made at once, while the folder is read on a later turn of the main
 * loop. A reload works out the columns and the tile size from the screen and makes new tiles,
 * whose tags lead a tap back to its photo. A tapped photo goes to a cropper laid over the grid,
 * and the first tile opens the camera in the same way. Both overlays answer through delegate
 * methods, which slide the overlay out before the result is passed on.
 */
#include "ComPlatfrom/view/Album.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/view/PhotoData.h"
#include "ComPlatfrom/view/PhotoLibrary.h"
#include "ComPlatfrom/view/ScreenSlide.h"
#include "stage/foundation/Log.h"

#include "ComPlatfrom/kit/CairoLibrary.h"
#include <cmath>

namespace stage::account {

namespace {

constexpr double kAlbumTitleBar = 44;
// Scheduling and cancelling must use the same key, or a pending load would not be found.
const char* const kLoadDataSelector = "loadData";

// A photo tile: its thumbnail is made the first time the tile is drawn where it can be
// seen, at the tile's size in pixels.
class PhotoTile : public ImageView {
public:
    static std::shared_ptr<PhotoTile> create(const Rect& frame, std::shared_ptr<PhotoData> photo) {
        return std::shared_ptr<PhotoTile>(new PhotoTile(frame, std::move(photo)));
    }

protected:
    PhotoTile(const Rect& frame, std::shared_ptr<PhotoData> photo) : ImageView(frame, nullptr), photo_(std::move(photo)) {}
    void drawContent(Canvas& canvas) const override {
        if (!image() && photo_ && !photo_->thumbnailTried() && isVisibleIn(canvas)) {
            // The distance (1, 1) is turned into device units to learn the canvas scale. A 77
            // point tile at scale 2 asks for 154 pixels; the absolute value copes with a mirrored
            // axis, and the floor of 1 keeps the request from falling below the point size.
            double sx = 1, sy = 1;
            cairo_library::cairo_user_to_device_distance(canvas.context(), &sx, &sy);
            const int side = static_cast<int>(std::ceil(bounds().size.width * std::max(std::fabs(sx), 1.0)));
            // Drawing is const, but the image is kept in the tile so that later draws find it
            // through image().
            const_cast<PhotoTile*>(this)->setImage(photo_->thumbnail(side));
        }
        ImageView::drawContent(canvas);
    }

private:
    bool isVisibleIn(Canvas& canvas) const {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // Cairo reports the clip in user space, so it can be compared with bounds(). An empty clip
        // comes back as four zeros and fails the strict comparisons for bounds that start at 0.
        cairo_library::cairo_clip_extents(canvas.context(), &x1, &y1, &x2, &y2);
        const Rect b = bounds();
        return x2 > b.minX() && x1 < b.maxX() && y2 > b.minY() && y1 < b.maxY();
    }
    std::shared_ptr<PhotoData> photo_;
};

}  // namespace

std::shared_ptr<Album> Album::create() {
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<Album> album(new Album(Rect(0, 0, screen.width, screen.height)));
    // Must run after the shared_ptr exists, because build() uses weak_from_this() for its button
    // handler.
    album->build(screen);
    std::weak_ptr<View> weak = album;
    // Even with a delay of 0 the load waits for the main loop, so the opener can set its delegate
    // first. The weak pointer keeps the request from extending the picker's life.
    MainLoop::main().performAfterDelay(album.get(), kLoadDataSelector, "", 0, [weak]() {
        if (auto self = std::static_pointer_cast<Album>(weak.lock())) self->loadData();
    });
    return album;
}

Album::~Album() { MainLoop::main().cancelPreviousPerformRequests(this); }

void Album::build(Size screen) {
    setBackgroundColor(Color::white());
    titleBar_ = View::create(Rect(0, 0, screen.width, kAlbumTitleBar));
    titleBar_->setBackgroundColor(Color::rgb(246, 246, 246));
    titleBar_->setTag(kTitleBarTag);
    addSubview(titleBar_);
    auto back = Button::create(Rect(0, 0, 44, 44));
    back->setImage(CommonFunc::getBundleImageByName("yjbackbutton.png"));
    back->setTag(kBackButtonTag);
    std::weak_ptr<View> weak = weak_from_this();
    back->addTarget([weak](Button&) {
        if (auto self = std::static_pointer_cast<Album>(weak.lock())) self->clickBack();
    });
    titleBar_->addSubview(back);
    auto title = Label::create(Rect(0, 0, screen.width, kAlbumTitleBar), "相机相册", Font::boldSystem(18),
                               Color::rgb(180, 180, 180), TextAlignment::Center);
    title->setTag(kTitleTag);
    titleBar_->addSubview(title);
    photoView_ = ScrollView::create(Rect(0, kAlbumTitleBar, screen.width, screen.height - kAlbumTitleBar));
    photoView_->setDirectionalLockEnabled(true);
    addSubview(photoView_);
    // The title bar stays above the grid.
    bringSubviewToFront(titleBar_);
}

void Album::loadData() {
    // A direct call drops the load still queued by create(), so the folder is not read twice.
    MainLoop::main().cancelPreviousPerformRequests(this, kLoadDataSelector, "");
    std::string error;
    auto photos = PhotoLibrary::enumerate(Environment::shared().albumPath(), error);
    // On failure photos_ and the tiles stay as they were.
    if (!photos) {
        if (SaveLoginInfo::shareInstance()->debugMode()) log("获取图片失败 error=%s", error.c_str());
        return;
    }
    photos_ = std::move(*photos);
    reloadData();
}

// Derives the whole grid geometry from the screen size and the photo count. It must run before any
// tile is placed, since col_ starts at 0 and is used as a divisor.
void Album::setTableViewData() {
    const Size screen = CommonFunc::getScreenSize();
    const double w = screen.width;
    if (w > screen.height)
        col_ = w == 480 ? 6 : 7;
    else
        col_ = CommonFunc::judgeStrStr(Environment::shared().model(), "iPad") ? 5 : 4;
    // The camera tile takes a place too, so the last tile has index photos_.size() and this
    // quotient is the index of the last line, not the number of lines. With 10 photos in 4 columns
    // it is 2, for three lines.
    row_ = static_cast<int64_t>(photos_.size()) / col_;
    // The whole-point column width is cut by 3 to 5 points so that gaps remain. A width of 320 in
    // 4 columns gives 80, remainder 0, tile 77 and gap (320 - 308) / 5 = 2.4. A width of 375 gives
    // 93, remainder 3, tile 90 and gap 3.
    int64_t f = static_cast<int64_t>(w / static_cast<double>(col_));
    const int64_t r = f % 10;
    if (r <= 2)
        f -= 3;
    else if (r >= 6)
        f -= 5;
    else
        f -= r;
    imgWidth_ = static_cast<double>(f);
    // There is one gap more than there are columns, as both outer edges get one.
    imgDistance_ = (w - imgWidth_ * static_cast<double>(col_)) / static_cast<double>(col_ + 1);
}

void Album::reloadData() {
    setTableViewData();
    const double w = imgWidth_, d = imgDistance_;
    std::weak_ptr<View> weak = weak_from_this();
    // The tiles of the earlier layout go first (one pass over the grid's own subviews).
    const int lastTag = kCameraTileTag + static_cast<int>(photos_.size());
    // The loop runs over a copy because removing a tile changes the grid's own list.
    for (const auto& old : std::vector<std::shared_ptr<View>>(photoView_->subviews()))
        if (old->tag() >= kCameraTileTag && old->tag() <= lastTag) old->removeFromSuperview();
    // The bound is inclusive: index 0 is the camera tile and index i shows photos_[i - 1].
    for (size_t i = 0; i <= photos_.size(); ++i) {
        const int tag = kCameraTileTag + static_cast<int>(i);
        const int64_t column = static_cast<int64_t>(i) % col_, line = static_cast<int64_t>(i) / col_;
        const Rect frame((w + d) * double(column) + d, (w + d) * double(line) + d, w, w);
        std::shared_ptr<ImageView> tile = i == 0 ? ImageView::create(frame, CommonFunc::getBundleImageByName("yjcamera.png"))
                                                 : PhotoTile::create(frame, photos_[i - 1]);
        tile->setTag(tag);
        tile->setUserInteractionEnabled(true);
        tile->setClipsToBounds(true);
        tile->setContentFit(ImageFit::AspectFill);
        tile->addGestureRecognizer(TapGestureRecognizer::create([weak, tag](GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<Album>(weak.lock())) self->selectTile(tag);
        }));
        photoView_->addSubview(tile);
    }
    const Size scroll = photoView_->bounds().size;
    // Height of all lines with the gap above each; the bottom gap is added below. When the lines
    // fit, the content is made one point taller than the view, so there is still something to
    // scroll.
    const double b = (d + w) * double(row_ + 1);
    photoView_->setContentSize(b > scroll.height ? Size(scroll.width, b + d) : Size(scroll.width, scroll.height + 1));
}

void Album::selectTile(int tag) {
    if (tag == kCameraTileTag) {
        enterCamera();
        return;
    }
    // Reverses the tag numbering of reloadData(): tag 10003 gives index 2, the third photo. Tags
    // outside the list are ignored.
    const int64_t index = int64_t(tag) - (kCameraTileTag + 1);
    if (index < 0 || index >= static_cast<int64_t>(photos_.size())) return;
    const std::shared_ptr<PhotoData>& photo = photos_[static_cast<size_t>(index)];
    std::string error;
    std::shared_ptr<Bitmap> image = PhotoLibrary::fullResolutionImage(photo->mPhotoURL(), error);
    if (!image) {
        log("获取原图片失败 error=%s", error.c_str());
        return;
    }
    // A decoded image without pixels is replaced by the picture that the photo entry supplies.
    if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0) image = photo->mPhotoImage();
    openCropper(image);
}

void Album::openCropper(const std::shared_ptr<Bitmap>& image) {
    std::shared_ptr<ImageCropper> cropper = ImageCropper::create(image);
    if (!cropper) {
        log("获取原图片失败 error=%s", "empty image");
        return;
    }
    cropper->setDelegate(std::static_pointer_cast<Album>(shared_from_this()));
    cropper->setCenter(Point(bounds().size.width / 2, bounds().size.height / 2));
    // runOrientation() finds the open cropper by this tag. It differs from the tag Camera gives
    // its own cropper.
    cropper->setTag(kCropperTag);
    addSubview(cropper);
    ScreenSlide::enterFromRight(this, cropper.get());
}

void Album::enterCamera() {
    std::shared_ptr<Camera> camera = Camera::create();
    camera->setDelegate(std::static_pointer_cast<Album>(shared_from_this()));
    camera->setCenter(Point(bounds().size.width / 2, bounds().size.height / 2));
    camera->setTag(kCameraTag);
    addSubview(camera);
    ScreenSlide::enterFromTop(this, camera.get());
}

void Album::clickBack() { cancel(); }

// Neither this nor cancel() takes the picker off the screen; the delegate has to do that. Without
// a living delegate nothing happens.
void Album::finish(const std::shared_ptr<Bitmap>& image) {
    if (std::shared_ptr<AlbumProtocol> delegate = delegate_.lock()) delegate->imageAlbumDidFinished(this, image);
}

void Album::cancel() {
    if (std::shared_ptr<AlbumProtocol> delegate = delegate_.lock()) delegate->imageAlbumDidCancel(this);
}

// A missing image ends the whole picker as a cancel, whereas imageCropperDidCancel() only uncovers
// the grid for another choice.
void Album::imageCropperDidFinished(View* cropper, const std::shared_ptr<Bitmap>& image) {
    ScreenSlide::exitToRight(this, cropper);
    if (image)
        finish(image);
    else
        cancel();
}

void Album::imageCropperDidCancel(View* cropper) { ScreenSlide::exitToRight(this, cropper); }

void Album::imageCameraDidFinished(View* camera, const std::shared_ptr<Bitmap>& image) {
    ScreenSlide::exitToTop(this, camera);
    if (image)
        finish(image);
    else
        cancel();
}

void Album::imageCameraDidCancel(View* camera) { ScreenSlide::exitToTop(this, camera); }

// Re-lays the picker and whichever overlay is open. The tile layout reads
// CommonFunc::getScreenSize() rather than size, so the screen size must already be the new one.
void Album::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    setBackgroundColor(Color::white());
    const Point middle(size.width / 2, size.height / 2);
    if (auto camera = std::dynamic_pointer_cast<Camera>(viewWithTag(kCameraTag))) {
        camera->setCenter(middle);
        camera->runOrientation(orientation, size);
    }
    if (auto cropper = std::dynamic_pointer_cast<ImageCropper>(viewWithTag(kCropperTag))) {
        cropper->setCenter(middle);
        cropper->runOrientation(orientation, size);
    }
    titleBar_->setFrame(Rect(0, 0, size.width, kAlbumTitleBar));
    if (auto back = titleBar_->viewWithTag(kBackButtonTag)) back->setFrame(Rect(0, 0, 44, 44));
    if (auto title = titleBar_->viewWithTag(kTitleTag)) title->setFrame(Rect(0, 0, size.width, kAlbumTitleBar));
    photoView_->setFrame(Rect(0, kAlbumTitleBar, size.width, size.height - kAlbumTitleBar));
    // Comes after the new grid frame is set, because the content height is compared with the
    // grid's bounds.
    reloadData();
}

}  // namespace stage::account
