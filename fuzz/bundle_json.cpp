// JSON model bundles (".c3t"): any text loads or fails, every section reads or fails
// cleanly, and a sprite made from them animates and draws.
#include "BundleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::fuzz::exerciseBundle(data, size, ".c3t");
    return 0;
}
