#pragma once
// A terminal for the developer console on 127.0.0.1. Reading runs a pump between polls
// (the test's main-thread frames), so that answers posted to the main thread go out while
// the test waits for them. Every wait is for bytes or a close that must come; kPatience
// only ends a hang.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "support/LoopbackListener.h"
#include "support/Patience.h"

namespace stage::test {

// The console's prompt as it goes out: with its terminating zero byte.
inline const std::string kConsolePrompt("> \0", 3);

class ConsoleClient {
public:
    ConsoleClient(int port, std::function<void()> pump) : _pump(std::move(pump)) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~ConsoleClient() { close(); }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    void close() {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }
    // Closes the sending side only: the console sees the client leave, and the test can
    // still see the console close the connection.
    void shutdownSending() { ::shutdown(_fd, SHUT_WR); }
    bool connected() const { return _connected; }

    void send(const std::string& bytes) {
        ASSERT_EQ(::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `count` bytes have come; pumps unless told not to.
    std::string read(size_t count, bool pump = true) {
        return readUntil([count](const std::string& bytes) { return bytes.size() >= count; }, pump);
    }
    // Reads until what has come satisfies `complete`.
    template <class Complete>
    std::string readUntil(Complete complete, bool pump = true) {
        std::string bytes;
        const auto limit = std::chrono::steady_clock::now() + kPatience;
        while (!complete(bytes) && std::chrono::steady_clock::now() < limit) {
            if (readSome(&bytes, pump) == 0)
                break;  // closed
        }
        return bytes;
    }
    struct Ending {
        std::string bytes;  // what came before the close
        bool closed = false;
    };
    // Reads until the console closes the connection.
    Ending readUntilClosed(bool pump = true) {
        Ending ending;
        const auto limit = std::chrono::steady_clock::now() + kPatience;
        while (!ending.closed && std::chrono::steady_clock::now() < limit)
            ending.closed = readSome(&ending.bytes, pump) == 0;
        return ending;
    }
    // True when the console closed the connection; whatever came before is dropped.
    bool waitClosed(bool pump = true) { return readUntilClosed(pump).closed; }
    // True once bytes have arrived, without reading them or pumping.
    bool waitUntilReadable() {
        pollfd p{_fd, POLLIN, 0};
        return ::poll(&p, 1, kPatienceMs) > 0;
    }
    // Sends a line and reads the reply up to and including `expected`'s length; pumps
    // unless told not to.
    std::string exchange(const std::string& line, size_t expected, bool pump = true) {
        send(line);
        return read(expected, pump);
    }

private:
    // One pump (when asked) and what arrives within 10 ms; 0 when the connection closed,
    // else 1.
    int readSome(std::string* bytes, bool pump) {
        if (pump && _pump)
            _pump();
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[65536];
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n > 0)
                bytes->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                return 0;
        }
        return 1;
    }

    std::function<void()> _pump;
    int _fd = -1;
    bool _connected = false;
};

}  // namespace stage::test
