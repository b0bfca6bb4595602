// Property-list reader: any bytes must give OK, WRONG_ROOT or MALFORMED without a crash,
// and whatever reads must write out and read back to the same shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stage/platform/PropertyList.h"

using stage::PropertyList;
using stage::ValueMap;
using stage::ValueVector;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);

    ValueVector array;
    PropertyList::readArray(text, size, array);

    ValueMap dict;
    if (PropertyList::readDictionary(text, size, dict) != PropertyList::Result::OK)
        return 0;
    const std::string written = PropertyList::writeDictionary(dict);
    ValueMap again;
    if (PropertyList::readDictionary(written.data(), written.size(), again) != PropertyList::Result::OK ||
        again.size() != dict.size() || PropertyList::writeDictionary(again) != written)
        std::abort();
    return 0;
}
