#pragma once

#include <cstddef>
#include <string>
#include <vector>
#include <sys/types.h>

namespace stage {

// What the console's parts share about the bytes on a client's connection: the prompt,
// the fixed messages' terminating zero byte, formatted replies and sends that never wait.
class ConsoleWire {
public:
    static constexpr const char* kPrompt = "> ";
    // A formatted reply is built in a buffer of this size; longer text is cut.
    static constexpr size_t kFormatBufferSize = 16386;

    // The text with its terminating zero byte, as fixed messages and the prompt go out.
    static std::string withZero(const char* text);
    // printf-style text cut to the reply buffer, without a zero byte.
    static std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Sends what the socket takes now; the bytes sent, or -1 when the peer is gone (a reset
    // peer is an error, never a signal).
    static ssize_t sendWithoutWaiting(int fd, const char* data, size_t length);
    // Blank, tab, carriage return, newline, vertical tab or form feed.
    static bool isBlank(char c);
    // The text without blanks at either end.
    static std::string trim(const std::string& text);
    // Words between blanks; consecutive blanks give empty words, the empty text none.
    static std::vector<std::string> words(const std::string& text);
};

}  // namespace stage
