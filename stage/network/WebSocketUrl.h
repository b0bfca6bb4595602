#pragma once

#include <string>

namespace stage::network {

// The parts of a "ws://" or "wss://" address that a connection needs. The path is split
// off first, so a ":" in the path or query never reads as a port.
struct WebSocketUrl {
    std::string host;
    unsigned int port = 80;  // 80 for ws, 443 for wss, unless the address names one
    std::string path = "/";  // always begins with "/"; the query stays in it
    bool secure = false;

    // Never fails: an address without a scheme reads as "ws://"; a port that is not a
    // number reads as 0, one past 65535 as 65535.
    static WebSocketUrl parse(const std::string& url);
};

}  // namespace stage::network
