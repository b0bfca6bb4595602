// Fuzzes the image decoder with WEBP data.
#include <webp/decode.h>

#include "ImageFuzz.h"

// A few bytes of lossless stream can declare a canvas of 16384 x 16384, which the decoder
// accepts and fills correctly, in tens of seconds and a gigabyte. Such inputs find nothing
// the small ones do not, so the fuzzer skips them to keep its pace.
constexpr uint64_t kMaxFuzzedPixels = 2048 * 2048;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = 0;
    int height = 0;
    if (WebPGetInfo(data, size, &width, &height) &&
        uint64_t(width) * uint64_t(height) > kMaxFuzzedPixels)
        return 0;
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithWebpData, stage::Image::Format::WEBP,
                             stage::fuzz::GpuDependence::NONE);
    return 0;
}
