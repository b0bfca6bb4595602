// Packed UI files through the GUI reader.
#include "UiFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return stage::fuzz::readUiInput(data, size, true);
}
