// Bitmap-font descriptions, binary form: any bytes yield characters, kerning and a page
// name or nothing, without reading outside the input (blocks may lie about their sizes).
#include <cstddef>
#include <cstdint>

#include "stage/text/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* configuration = new stage::BMFontConfiguration();
    std::set<unsigned int>* characters = configuration->parseBinaryConfigFile(data, size, "fonts/fuzz.fnt");
    if (characters) {
        for (const stage::_BMFontDef& def : configuration->getFontDefDictionary())
            if (!characters->count(def.charID)) __builtin_trap();
    }
    delete characters;
    configuration->release();
    return 0;
}
