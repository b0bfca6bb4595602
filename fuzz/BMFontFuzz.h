#pragma once

// What both bitmap-font description targets check after a parse: every character read is
// in the character set handed back, and the configuration goes without a leak.
#include <cstdlib>
#include <set>

#include "stage/text/BMFontConfiguration.h"

inline void checkBMFontParse(stage::BMFontConfiguration* configuration, std::set<unsigned int>* characters) {
    if (characters) {
        for (const stage::_BMFontDef& def : configuration->getFontDefDictionary())
            if (!characters->count(def.charID)) std::abort();
    }
    delete characters;
    configuration->release();
}
