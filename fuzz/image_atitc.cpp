// Fuzzes the image decoder with ATITC data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithATITCData, stage::Image::Format::ATITC,
                             stage::fuzz::GpuDependence::DECODES_PER_GPU);
    return 0;
}
