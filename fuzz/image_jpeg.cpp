// Fuzzes the image decoder with JPEG data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithJpgData, stage::Image::Format::JPG,
                             stage::fuzz::GpuDependence::NONE);
    return 0;
}
