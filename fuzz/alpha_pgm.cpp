// The ETC companion alpha file reader. Runs without a GL context: the GL calls after a
// successful parse reach the dispatcher's no-op entries.
#include "stage/renderer/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that reading past the file is caught.
    std::vector<unsigned char> bytes(data, data + size);
    auto* texture = new stage::Texture2D();
    texture->loadUncompressedAlphaData(bytes.empty() ? nullptr : bytes.data(), static_cast<ssize_t>(bytes.size()));
    texture->release();
    return 0;
}
