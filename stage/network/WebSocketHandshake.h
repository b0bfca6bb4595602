#pragma once

#include "stage/network/WebSocketUrl.h"

#include <cstddef>
#include <string>
#include <vector>

namespace stage::network {

// The opening handshake of a client: the upgrade request, and the check of the server's
// reply (status 101, the upgrade headers, the accept value of this request's key, a
// sub-protocol among those offered and no extension, since none is offered).
class WebSocketHandshake {
public:
    enum class State { READING, ACCEPTED, REFUSED };

    // A reply head longer than this is refused.
    static constexpr size_t kMaxReplyHead = 64 * 1024;

    // `key`: the request's Sec-WebSocket-Key (16 random bytes in base 64).
    WebSocketHandshake(std::string key, std::vector<std::string> protocols);

    // The request text for the address. Host names the port unless it is the scheme's
    // own (80 for ws, 443 for wss); Origin is "http://" and the host.
    std::string request(const WebSocketUrl& url) const;

    // Reads reply bytes; `consumed` tells how many belong to the head (the rest are the
    // first frames). Once ACCEPTED or REFUSED, reads nothing more.
    State feed(const char* bytes, size_t length, size_t& consumed);

    State state() const { return _state; }
    // Why the reply was refused, for the log.
    const std::string& failure() const { return _failure; }
    // The sub-protocol the server chose; empty when it named none.
    const std::string& protocol() const { return _protocol; }

    // base64(SHA-1(key + the protocol's GUID)), or empty when the digest cannot be made.
    static std::string acceptFor(const std::string& key);
    static std::string base64(const unsigned char* bytes, size_t length);

private:
    State refuse(const std::string& reason);
    State check();

    std::string _key;
    std::vector<std::string> _protocols;
    std::string _head;
    State _state = State::READING;
    std::string _failure;
    std::string _protocol;
};

}  // namespace stage::network
