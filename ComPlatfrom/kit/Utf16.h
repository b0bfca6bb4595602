#pragma once
// Text lengths and ranges of the account kit count UTF-16 units, as the phone's strings
// do, over UTF-8 text. Invalid UTF-8 counts one unit per bad byte.
#include <cstddef>
#include <cstdint>
#include <string>

namespace stage::account {

struct CodePoint {
    size_t offset = 0;      // first byte
    size_t length = 0;      // bytes (1 for a bad byte)
    uint32_t value = 0;     // U+FFFD for a bad byte
    int units = 1;          // UTF-16 units: 2 above U+FFFF
    bool valid = true;
};

// The code point that starts at `offset` (< text.size()); never reads past the end.
CodePoint codePointAt(const std::string& text, size_t offset);
uint64_t utf16Length(const std::string& text);
// The byte offset where UTF-16 unit `units` begins, rounded down to a code point start.
size_t byteOffsetOfUnit(const std::string& text, uint64_t units);

}  // namespace stage::account
