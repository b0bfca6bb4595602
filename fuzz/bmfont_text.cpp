// Bitmap-font descriptions, text form: any bytes yield characters, kerning and a page name
// or nothing, without reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BMFontFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* configuration = new stage::BMFontConfiguration();
    const std::string contents(reinterpret_cast<const char*>(data), size);
    checkBMFontParse(configuration, configuration->parseTextConfigFile(contents, "fonts/fuzz.fnt"));
    return 0;
}
