// Fuzzes the image decoder with ETC data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithETCData, stage::Image::Format::ETC,
                             stage::fuzz::GpuDependence::DECODES_PER_GPU);
    return 0;
}
