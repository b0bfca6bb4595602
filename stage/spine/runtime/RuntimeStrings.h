#pragma once

// Strings the runtime owns: copied in, freed with the object that holds them.
#include <cstring>
#include <string>

namespace spine::runtime {

inline const char* copyString(const char* text, size_t length) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}
inline const char* copyString(const std::string& text) {
    return copyString(text.data(), text.size());
}
inline const char* copyString(const char* text) {
    return text ? copyString(text, std::strlen(text)) : nullptr;
}
inline void freeString(const char* text) {
    delete[] text;
}
inline bool sameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace spine::runtime
