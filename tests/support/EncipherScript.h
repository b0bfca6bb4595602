#pragma once

// Script fixtures as the game ships them, made with the engine's own encoder.
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cstdlib>
#include <string>

namespace stage::test {

// text enciphered under key; empty for empty text (no such file exists).
inline std::string encipherScript(const std::string& text, const std::string& key) {
    unsigned int length = 0;
    unsigned char* data = xxtea_encrypt(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<unsigned int>(text.size()),
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        static_cast<unsigned int>(key.size()), &length);
    if (!data) return {};
    std::string file(reinterpret_cast<char*>(data), length);
    std::free(data);
    return file;
}

}  // namespace stage::test
