/*
 * Builds console messages as byte strings, sends them without blocking, and trims and splits text.
 * The functions share no state, so a caller has to keep whatever a short send leaves over.
 */
#include "stage/scene/ConsoleWire.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace stage {

std::string ConsoleWire::withZero(const char* text) {
    // The explicit length keeps the zero inside the string: "ok" gives size 3.
    return std::string(text, std::strlen(text) + 1);
}

std::string ConsoleWire::format(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

ssize_t ConsoleWire::sendWithoutWaiting(int fd, const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        // MSG_DONTWAIT covers this call alone, so the descriptor's own blocking mode doesn't
        // matter.
        const ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full socket buffer is no error: the count so far, possibly 0, is returned.
            break;
        } else {
            return -1;
        }
    }
    return static_cast<ssize_t>(sent);
}

bool ConsoleWire::isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string ConsoleWire::trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // For all-blank text begin has already reached end, so the result is empty.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> ConsoleWire::words(const std::string& text) {
    std::vector<std::string> words;
    if (text.empty())
        return words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        // At the last word blank is npos and substr clamps the length; "a " gives "a" and "".
        words.push_back(text.substr(start, blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return words;
}

}  // namespace stage
