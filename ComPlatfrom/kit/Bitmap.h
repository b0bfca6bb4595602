#pragma once
// An image of the account kit: straight-alpha RGBA pixels (rows top first) with a scale
// (pixels per point), an orientation tag and, for bundle images, the bundle name.
#include "ComPlatfrom/kit/KitTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stage::account {

class Bitmap {
public:
    // Larger images are refused (a phone photo has 12 M pixels).
    static constexpr uint64_t kMaxPixels = 16u * 1024u * 1024u;
    static constexpr const char* kBundleFolder = "VADedAdedivuzResources.bundle/";

    // From the resource bundle (where BundleLocations finds it); cached; none when
    // missing. An "@2x" name has scale 2.
    static std::shared_ptr<Bitmap> named(const std::string& bundleName);
    static std::shared_ptr<Bitmap> fromFile(const std::string& path);
    // PNG or JPEG bytes; none for anything else. A JPEG may come out reduced, as long as
    // its shorter side keeps `jpegShortSideAtLeast` pixels (0: full size).
    static std::shared_ptr<Bitmap> fromData(const std::string& bytes, double scale = 1, int jpegShortSideAtLeast = 0);
    // width x height straight-alpha RGBA pixels, rows top first.
    static std::shared_ptr<Bitmap> fromRGBA(int width, int height, std::vector<uint8_t> rgba, double scale = 1);
    // Also forgets which missing pictures were logged.
    static void clearNamedCache();

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    // Points, after the orientation (left and right swap the sides).
    Size size() const;
    // 0 up, 1 down, 2 left, 3 right.
    int orientation() const { return orientation_; }
    std::shared_ptr<Bitmap> withOrientation(int orientation) const;
    const std::string& name() const { return name_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // The pixel at (x, y) as r, g, b, a bytes; all 0 outside.
    uint32_t pixel(int x, int y) const;

    // Quality 1..100; empty on failure.
    std::string encodeJPEG(int quality) const;
    std::string encodePNG() const;
    // Writes PNG or JPEG (by the extension) user-only (0600); false on failure.
    bool writeToFile(const std::string& path, int jpegQuality = 90) const;

private:
    friend class Canvas;
    Bitmap() = default;
    // The drawing library's copy of the pixels, made on first use.
    mutable std::shared_ptr<void> surface_;
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    int orientation_ = 0;
    std::string name_;
    std::vector<uint8_t> rgba_;
};

}  // namespace stage::account
