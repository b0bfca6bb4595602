// Fuzzes the image decoder with PNG data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithPngData, stage::Image::Format::PNG,
                             stage::fuzz::GpuDependence::NONE);
    return 0;
}
