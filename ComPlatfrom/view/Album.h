#pragma once
// The avatar photo picker: the album folder's photos as a grid of square tiles, newest
// first, after a camera tile. A photo opens the square cropper, the camera tile the
// camera; a crop from either ends the picker with the image, the back button with none.
#include "ComPlatfrom/view/Camera.h"
#include "ComPlatfrom/view/ImageCropper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace stage::account {

class PhotoData;
class ScrollView;

class AlbumProtocol {
public:
    virtual ~AlbumProtocol() = default;
    virtual void imageAlbumDidFinished(View* album, const std::shared_ptr<Bitmap>& image) = 0;
    virtual void imageAlbumDidCancel(View* album) = 0;
};

class Album : public View, public ImageCropperDelegate, public CameraProtocol {
public:
    static constexpr int kTitleBarTag = 5075;
    static constexpr int kBackButtonTag = 5076;
    static constexpr int kTitleTag = 5077;
    static constexpr int kCropperTag = 5060;
    static constexpr int kCameraTag = 5061;
    static constexpr int kCameraTileTag = 10000;

    // The folder is read on the main loop right after.
    static std::shared_ptr<Album> create();
    ~Album() override;
    // Held weakly: the opener holds the picker in its view tree.
    void setDelegate(const std::shared_ptr<AlbumProtocol>& delegate) { delegate_ = delegate; }

    int64_t mRow() const { return row_; }
    int64_t mCol() const { return col_; }
    double mImgWidth() const { return imgWidth_; }
    double mImgDistance() const { return imgDistance_; }
    size_t photoCount() const { return photos_.size(); }
    const std::vector<std::shared_ptr<PhotoData>>& mPhotoImageData() const { return photos_; }
    const std::shared_ptr<ScrollView>& mPhotoView() const { return photoView_; }

    void loadData();
    void setTableViewData();
    void reloadData();
    // What a tap on the tile with this tag does.
    void selectTile(int tag);
    void enterCamera();
    void clickBack();
    void runOrientation(int64_t orientation, Size size);

    void imageCropperDidFinished(View* cropper, const std::shared_ptr<Bitmap>& image) override;
    void imageCropperDidCancel(View* cropper) override;
    void imageCameraDidFinished(View* camera, const std::shared_ptr<Bitmap>& image) override;
    void imageCameraDidCancel(View* camera) override;

private:
    explicit Album(const Rect& frame) : View(frame) {}
    void build(Size screen);
    void openCropper(const std::shared_ptr<Bitmap>& image);
    void finish(const std::shared_ptr<Bitmap>& image);
    void cancel();

    std::vector<std::shared_ptr<PhotoData>> photos_;
    std::shared_ptr<ScrollView> photoView_;
    std::shared_ptr<View> titleBar_;
    int64_t row_ = 0;
    int64_t col_ = 0;
    double imgWidth_ = 0;
    double imgDistance_ = 0;
    std::weak_ptr<AlbumProtocol> delegate_;
};

}  // namespace stage::account
