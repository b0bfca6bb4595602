// Packed model bundles (".c3b"): any bytes load or fail, every section reads or fails
// within its buffer, and a sprite made from them animates and draws.
#include "BundleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::exerciseBundle(data, size, ".c3b");
    return 0;
}
