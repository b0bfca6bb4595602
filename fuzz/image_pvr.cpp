// Fuzzes the image decoder with PVR data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithPVRData, stage::Image::Format::PVR,
                             stage::fuzz::GpuDependence::DECODES_PER_GPU);
    return 0;
}
