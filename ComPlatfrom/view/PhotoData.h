#pragma once
// One photo of the album folder: its file (the library's address of the photo) and its
// thumbnail, made on first use at the size it is shown.
#include <memory>
#include <string>

namespace stage::account {

class Bitmap;

class PhotoData {
public:
    PhotoData(std::string path, int64_t modified) : path_(std::move(path)), modified_(modified) {}
    const std::string& mPhotoURL() const { return path_; }
    int64_t modified() const { return modified_; }
    // The thumbnail made so far (none before the first thumbnail() or when unreadable).
    const std::shared_ptr<Bitmap>& mPhotoImage() const { return thumbnail_; }
    // A picture covering `side` x `side` pixels, made now unless one of that size was made.
    std::shared_ptr<Bitmap> thumbnail(int side);
    bool thumbnailTried() const { return triedSide_ != 0; }

private:
    std::string path_;
    int64_t modified_ = 0;
    std::shared_ptr<Bitmap> thumbnail_;
    int triedSide_ = 0;
};

}  // namespace stage::account
