// The check of a server's reply to the opening handshake, from arbitrary text in pieces.
#include "stage/network/WebSocketHandshake.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Pieces are 1 to 64 bytes long: a first byte of 63 gives 64, and 64 gives 1 again.
    const size_t step = data[0] % 64 + 1;
    stage::network::WebSocketHandshake handshake("dGhlIHNhbXBsZSBub25jZQ==", {"chat", "superchat"});
    using State = stage::network::WebSocketHandshake::State;
    State state = State::READING;
    for (size_t i = 1; i < size && state == State::READING; i += step) {
        const size_t n = size - i < step ? size - i : step;
        size_t consumed = 0;
        state = handshake.feed(reinterpret_cast<const char*>(data) + i, n, consumed);
        // A reader still waiting must have taken the whole piece; one that has finished may leave
        // bytes over, as they can belong to what follows the reply.
        if (consumed > n || (state == State::READING && consumed != n)) std::abort();
        if (state == State::REFUSED && handshake.failure().empty()) std::abort();
    }
    return 0;
}
