// Fuzzes the TGA reader, directly and through the image decoder.
#include "ImageFuzz.h"
#include "stage/platform/TGAReader.h"

namespace {
bool decodeTga(stage::Image* image, const unsigned char* data, ssize_t size) {
    stage::sImageTGA* tga = stage::tgaLoadBuffer(data, size);
    // The image sees the pixels only when the reader reports TGA_OK; a refused file stops here and
    // gives false.
    bool ok = tga && tga->status == stage::TGA_OK && image->initWithTGAData(tga);
    stage::tgaDestroy(tga);
    return ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        stage::Image image;
        decodeTga(&image, data, ssize_t(size));
    }
    // A second, fresh image, so nothing left by the direct pass can affect this one.
    stage::Image image;
    image.initWithImageData(data, ssize_t(size));
    return 0;
}
