// Fuzzes the image decoder with S3TC data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithS3TCData, stage::Image::Format::S3TC,
                             stage::fuzz::GpuDependence::DECODES_PER_GPU);
    return 0;
}
