#pragma once
// Stand-in for the phone's photo library: the album folder (Environment::albumPath()).
// Its photos are the regular JPEG and PNG files directly in it, newest first by
// modification time; symbolic links are not followed; at most kMaxPhotos are listed.
// Files are read and decoded only when a photo is shown or picked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stage::account {

class Bitmap;
class PhotoData;

class PhotoLibrary {
public:
    static constexpr size_t kMaxPhotos = 1000;
    // Larger files are not read.
    static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

    // None, with `error` saying why, when the folder cannot be read.
    static std::optional<std::vector<std::shared_ptr<PhotoData>>> enumerate(const std::string& folder,
                                                                             std::string& error);
    // The photo at its stored size, scale 1, orientation up; none with `error` set for a
    // file that is gone, unreadable, not an image, empty or over the kit's pixel limit.
    static std::shared_ptr<Bitmap> fullResolutionImage(const std::string& path, std::string& error);
    // The same, except that a JPEG may be decoded reduced as long as its shorter side
    // keeps `shortSide` pixels (for thumbnails).
    static std::shared_ptr<Bitmap> reducedImage(const std::string& path, int shortSide, std::string& error);
    // Width and height from the header of PNG or JPEG bytes, without decoding.
    static std::optional<std::pair<uint32_t, uint32_t>> pixelSize(const std::string& bytes);
};

}  // namespace stage::account
