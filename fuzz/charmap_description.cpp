// Character-map descriptions: any property list is either refused or gives an image path
// and cells of at least one point, never more than the largest accepted size, which a
// grid image holds exactly when they fit it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "stage/platform/PropertyList.h"
#include "stage/text/CharMapDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::ValueMap dict;
    if (stage::PropertyList::readDictionary(reinterpret_cast<const char*>(data), size, dict) !=
        stage::PropertyList::Result::OK)
        return 0;
    for (float scale : {1.0f, 2.0f, 0.5f}) {
        stage::CharMapDescription d;
        if (!stage::CharMapDescription::readDictionary(dict, "fonts/fuzz.plist", scale, d)) continue;
        const int most = static_cast<int>(stage::CharMapDescription::kMaxItemSize / scale);
        if (d.imagePath.rfind("fonts/", 0) != 0 || d.itemWidth < 1 || d.itemHeight < 1 || d.itemWidth > most ||
            d.itemHeight > most)
            std::abort();
        // Its cells against a 120 x 32 image: accepted exactly when one whole cell fits.
        const bool fits = d.itemWidth <= 120 && d.itemHeight <= 32;
        if (stage::CharMapDescription::gridHoldsACell(stage::Size(120, 32), d.itemWidth, d.itemHeight, "fuzz") != fits)
            std::abort();
    }
    return 0;
}
