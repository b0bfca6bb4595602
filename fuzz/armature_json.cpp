// JSON armature files through the JSON reader.
#include <string>

#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return stage::fuzz::readArmatureInput(data, size, [](const uint8_t* d, size_t n, auto* info) {
        editor::DataReaderHelper::addDataFromJsonCache(std::string(reinterpret_cast<const char*>(d), n), info);
    });
}
