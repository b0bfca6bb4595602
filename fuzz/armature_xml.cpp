// XML armature files through the XML reader.
#include <string>

#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return stage::fuzz::readArmatureInput(data, size, [](const uint8_t* d, size_t n, auto* info) {
        editor::DataReaderHelper::addDataFromCache(std::string(reinterpret_cast<const char*>(d), n), info);
    });
}
