#pragma once

#include <cstddef>
#include <cstdint>

namespace stage::network {

// Checks text as it arrives, in pieces of any size: a character may be split between
// pieces. Refuses what UTF-8 forbids: stray continuation bytes, overlong forms, surrogate
// halves and values past U+10FFFF, each at its first byte that cannot belong.
class Utf8Validator {
public:
    // Reads more bytes; false from the first byte that cannot be part of valid text on.
    bool feed(const unsigned char* bytes, size_t length);
    // Whether everything read so far is valid and ends on a whole character.
    bool complete() const { return !_failed && _needed == 0; }
    bool failed() const { return _failed; }
    // Forgets what was read: the next byte begins a new text.
    void reset() { *this = Utf8Validator(); }

    // Whether the bytes are one whole valid text.
    static bool isValid(const void* bytes, size_t length);

private:
    uint8_t _needed = 0;    // continuation bytes still to come for this character
    uint8_t _lower = 0x80;  // the range the next continuation byte must lie in
    uint8_t _upper = 0xbf;
    bool _failed = false;
};

}  // namespace stage::network
