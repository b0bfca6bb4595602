#pragma once

#include <string>

namespace stage::test {

// text as one word of a POSIX shell command line.
inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace stage::test
