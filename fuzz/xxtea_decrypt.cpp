// Script file deciphering: the first byte is the key length (mod 32), the key follows,
// the rest is the file.
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t keyLength = data[0] % 32;
    if (size < 1 + keyLength) return 0;
    std::vector<unsigned char> key(data + 1, data + 1 + keyLength);
    std::vector<unsigned char> file(data + 1 + keyLength, data + size);
    unsigned int length = 0;
    unsigned char* text = xxtea_decrypt(file.data(), static_cast<unsigned int>(file.size()), key.data(),
                                        static_cast<unsigned int>(key.size()), &length);
    if (text) {
        if (length > file.size() || text[length] != 0) std::abort();
        std::free(text);
    } else if (length != 0) {
        std::abort();
    }
    return 0;
}
