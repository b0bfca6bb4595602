#pragma once
// Counting in the text a test read back (logs, replies, a program's output).
#include <cstddef>
#include <string>

namespace stage::test {

// Occurrences of `part` in `text`, without overlaps.
inline size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace stage::test
