// Fuzzes the image decoder with TIFF data.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::decodeImage(data, size, &stage::Image::initWithTiffData, stage::Image::Format::TIFF,
                             stage::fuzz::GpuDependence::NONE);
    return 0;
}
