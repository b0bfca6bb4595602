// Scene files in JSON through the scene reader.
#include "SceneFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return stage::fuzz::readSceneInput(data, size, false);
}
