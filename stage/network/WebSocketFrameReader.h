#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stage::network {

// Reads the frames a server sends, from bytes in any pieces, and checks them as a client
// must: no mask, no reserved bits or opcodes, whole control frames of at most 125 bytes,
// continuations only inside a fragmented message. The first fault stops the reading for
// good with the close code the connection fails with.
class WebSocketFrameReader {
public:
    enum Opcode : int { CONTINUATION = 0, TEXT = 1, BINARY = 2, CLOSE = 8, PING = 9, PONG = 10 };
    enum CloseCode : uint16_t { PROTOCOL_ERROR = 1002, MESSAGE_TOO_BIG = 1009 };

    class Handler {
    public:
        virtual ~Handler() = default;
        // A piece of a data frame (text, binary or a continuation of either: `binary` tells
        // the message's kind); `remaining` payload bytes of the frame are still to come.
        virtual void onDataPiece(bool binary, const unsigned char* bytes, size_t length, uint64_t remaining) = 0;
        // A whole control frame.
        virtual void onControlFrame(int opcode, const unsigned char* payload, size_t length) = 0;
    };

    // Frames whose payload is larger than `maxFrameSize` fail with MESSAGE_TOO_BIG.
    explicit WebSocketFrameReader(uint64_t maxFrameSize) : _maxFrameSize(maxFrameSize) {}

    // Reads the bytes, calling the handler as frames arrive. Returns 0, or the close code of
    // the fault that stopped the reading (then and later nothing more is read).
    uint16_t feed(const unsigned char* bytes, size_t length, Handler& handler);

    uint16_t failure() const { return _failure; }
    // Why the reading stopped, for the log.
    const std::string& failureReason() const { return _reason; }

private:
    uint16_t fail(uint16_t code, const char* reason);
    // Checks a complete header; 0 when the frame may be read.
    uint16_t checkHeader();

    uint64_t _maxFrameSize;
    std::vector<unsigned char> _header;  // the header read so far
    bool _inPayload = false;
    int _opcode = 0;
    bool _fin = false;
    uint64_t _remaining = 0;
    bool _fragmented = false;       // a text or binary message without its last frame yet
    bool _fragmentedBinary = false;
    std::vector<unsigned char> _control;  // a control frame's payload
    uint16_t _failure = 0;
    std::string _reason;
};

}  // namespace stage::network
