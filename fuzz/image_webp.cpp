// Fuzzes the image decoder with WEBP data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithWebpData, stage::Image::Format::WEBP,
                             stage::fuzz::GpuDependence::NONE);
    return 0;
}
