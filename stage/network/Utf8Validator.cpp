#include "stage/network/Utf8Validator.h"

#include <cstring>

namespace stage::network {

bool Utf8Validator::feed(const unsigned char* bytes, size_t length) {
    if (_failed) return false;
    size_t i = 0;
    while (i < length) {
        if (_needed == 0) {
            // Runs of ASCII eight bytes at a time: most text is mostly ASCII.
            while (i + 8 <= length) {
                uint64_t word;
                std::memcpy(&word, bytes + i, sizeof word);
                if (word & 0x8080808080808080ull) break;
                i += 8;
            }
            if (i == length) break;
            const unsigned char b = bytes[i++];
            if (b < 0x80) continue;
            _lower = 0x80;
            _upper = 0xbf;
            if (b >= 0xc2 && b <= 0xdf) {
                _needed = 1;
            } else if (b >= 0xe0 && b <= 0xef) {
                _needed = 2;
                if (b == 0xe0) _lower = 0xa0;  // no overlong three-byte forms
                if (b == 0xed) _upper = 0x9f;  // no surrogate halves
            } else if (b >= 0xf0 && b <= 0xf4) {
                _needed = 3;
                if (b == 0xf0) _lower = 0x90;  // no overlong four-byte forms
                if (b == 0xf4) _upper = 0x8f;  // nothing past U+10FFFF
            } else {
                _failed = true;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
                return false;
            }
        } else {
            const unsigned char b = bytes[i++];
            if (b < _lower || b > _upper) {
                _failed = true;
                return false;
            }
            --_needed;
            _lower = 0x80;
            _upper = 0xbf;
        }
    }
    return true;
}

bool Utf8Validator::isValid(const void* bytes, size_t length) {
    Utf8Validator validator;
    return validator.feed(static_cast<const unsigned char*>(bytes), length) && validator.complete();
}

}  // namespace stage::network
