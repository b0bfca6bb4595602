// Bitmap-font descriptions, text form: any bytes yield characters, kerning and a page name
// or nothing, without reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stage/text/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* configuration = new stage::BMFontConfiguration();
    const std::string contents(reinterpret_cast<const char*>(data), size);
    std::set<unsigned int>* characters = configuration->parseTextConfigFile(contents, "fonts/fuzz.fnt");
    if (characters) {
        for (const stage::_BMFontDef& def : configuration->getFontDefDictionary())
            if (!characters->count(def.charID)) __builtin_trap();
    }
    delete characters;
    configuration->release();
    return 0;
}
