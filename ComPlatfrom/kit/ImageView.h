#pragma once
// Shows an image stretched over its bounds (or aspect-filled). Takes no touches unless told.
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class ImageView : public View {
public:
    // The frame is the image's size at the origin when none is given.
    static std::shared_ptr<ImageView> create(std::shared_ptr<Bitmap> image);
    static std::shared_ptr<ImageView> create(const Rect& frame, std::shared_ptr<Bitmap> image = nullptr);
    const std::shared_ptr<Bitmap>& image() const { return image_; }
    void setImage(std::shared_ptr<Bitmap> image);
    // The bundle name of the image shown, "" for none or an image from elsewhere.
    std::string imageName() const;
    void setContentFit(ImageFit fit);

protected:
    ImageView(const Rect& frame, std::shared_ptr<Bitmap> image);
    void drawContent(Canvas& canvas) const override;

private:
    std::shared_ptr<Bitmap> image_;
    ImageFit fit_ = ImageFit::Stretch;
};

}  // namespace stage::account
