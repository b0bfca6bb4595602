// Bitmap-font descriptions, binary form: any bytes yield characters, kerning and a page
// name or nothing, without reading outside the input (blocks may lie about their sizes).
#include <cstddef>
#include <cstdint>

#include "BMFontFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* configuration = new stage::BMFontConfiguration();
    checkBMFontParse(configuration, configuration->parseBinaryConfigFile(data, size, "fonts/fuzz.fnt"));
    return 0;
}
