/*
 * Makes a photo's thumbnail on demand and keeps the last one, reading the file again only when
 * another size is asked for.
 */
#include "ComPlatfrom/view/PhotoData.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/view/PhotoLibrary.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

std::shared_ptr<Bitmap> PhotoData::thumbnail(int side) {
    if (side <= 0 || triedSide_ == side) return thumbnail_;
    // Noted before the read, so an unreadable file is not tried again at the same size.
    triedSide_ = side;
    std::string error;
    std::shared_ptr<Bitmap> full = PhotoLibrary::reducedImage(path_, side, error);
    if (!full) {
        thumbnail_.reset();
        return nullptr;
    }
    // Covers the square: the shorter side becomes `side`, never enlarged.
    const double k = std::min(1.0, double(side) / std::min(full->pixelWidth(), full->pixelHeight()));
    if (k >= 1) {
        thumbnail_ = full;
        return thumbnail_;
    }
    // For side 100, a 400 x 300 bitmap has k = 1/3 and becomes 133 x 100.
    const Size size(std::max(1.0, std::round(full->pixelWidth() * k)), std::max(1.0, std::round(full->pixelHeight() * k)));
    thumbnail_ = CommonFunc::reSizeImage(full, size);
    return thumbnail_;
}

}  // namespace stage::account
