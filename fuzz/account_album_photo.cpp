// Album folder files of any bytes through the photo picker's path: the header's pixel size
// first, and a decode only for an image within the kit's pixel limit, at full size and
// reduced as a thumbnail.
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/view/PhotoLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using stage::account::Bitmap;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto pixels = stage::account::PhotoLibrary::pixelSize(bytes);
    if (!pixels || uint64_t(pixels->first) * uint64_t(pixels->second) > Bitmap::kMaxPixels) return 0;
    for (const int shortSide : {0, 90}) {
        const auto image = Bitmap::fromData(bytes, 1, shortSide);
        if (!image) continue;
        if (image->rgba().size() != size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4) std::abort();
        if (uint32_t(image->pixelWidth()) > pixels->first || uint32_t(image->pixelHeight()) > pixels->second) std::abort();
    }
    return 0;
}
