// Packed armature files through the packed reader, in a buffer of exactly the input's size.
#include <cstring>
#include <memory>

#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return stage::fuzz::readArmatureInput(data, size, [](const uint8_t* d, size_t n, auto* info) {
        std::unique_ptr<char[]> buffer(new char[n == 0 ? 1 : n]);
        if (n != 0) std::memcpy(buffer.get(), d, n);
        editor::DataReaderHelper::addDataFromBinaryCache(buffer.get(), n, info);
    });
}
