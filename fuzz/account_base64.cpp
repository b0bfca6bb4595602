// The account platform's Base64: arbitrary text to decode (any bytes, any length: none or
// exact bytes, never partial), and a round trip of the bytes through encode and decode.
#include "ComPlatfrom/common/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> decoded = stage::account::Base64::dataWithBase64EncodedString(bytes);
    if (decoded && decoded->size() > size) std::abort();
    const std::string text = stage::account::Base64::base64Encoding(bytes);
    if (text.size() != (size + 2) / 3 * 4) std::abort();
    const std::optional<std::string> back = stage::account::Base64::dataWithBase64EncodedString(text);
    if (!back || *back != bytes) std::abort();
    return 0;
}
