/*
 * Draws an optional bitmap over the view's bounds using the chosen fit. Changing the image or the
 * fit marks the view for redrawing but leaves its frame alone.
 */
#include "ComPlatfrom/kit/ImageView.h"

#include "ComPlatfrom/kit/Bitmap.h"

namespace stage::account {

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Bitmap> image) {
    // Read before the image is moved away below; a null image gives an empty frame.
    const Size size = image ? image->size() : Size();
    return create(Rect(0, 0, size.width, size.height), std::move(image));
}

std::shared_ptr<ImageView> ImageView::create(const Rect& frame, std::shared_ptr<Bitmap> image) {
    // The constructor is protected, so make_shared could not reach it.
    return std::shared_ptr<ImageView>(new ImageView(frame, std::move(image)));
}

ImageView::ImageView(const Rect& frame, std::shared_ptr<Bitmap> image) : View(frame), image_(std::move(image)) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Bitmap> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

std::string ImageView::imageName() const { return image_ ? image_->name() : std::string(); }

void ImageView::setContentFit(ImageFit fit) {
    fit_ = fit;
    setNeedsDisplay();
}

void ImageView::drawContent(Canvas& canvas) const {
    // Without an image there is no content to draw.
    if (image_) canvas.drawImage(*image_, bounds(), fit_);
}

}  // namespace stage::account
