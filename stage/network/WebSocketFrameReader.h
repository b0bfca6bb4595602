#pragma once

#include "stage/network/Utf8Validator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stage::network {

// Reads the frames a server sends, from bytes in any pieces, joins the frames of each
// message and checks them as a client must: no mask, no reserved bits or opcodes, whole
// control frames of at most 125 bytes, continuations only inside a fragmented message,
// text that is UTF-8 (checked as it arrives), close frames with a code a peer may send.
// The first fault stops the reading for good with the close code the connection fails
// with.
class WebSocketFrameReader {
public:
    enum Opcode : int { CONTINUATION = 0, TEXT = 1, BINARY = 2, CLOSE = 8, PING = 9, PONG = 10 };
    enum CloseCode : uint16_t {
        PROTOCOL_ERROR = 1002,
        INVALID_PAYLOAD = 1007,
        POLICY_VIOLATION = 1008,
        MESSAGE_TOO_BIG = 1009,
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        // The message being read will hold `bytes` bytes once the frame that has just begun
        // is in (asked at every frame of a message, before its bytes are kept). 0 to go on,
        // or the close code to stop the reading with.
        virtual uint16_t onMessageGrowing(uint64_t /*bytes*/) { return 0; }
        // A whole message, its frames joined (a text one is valid UTF-8). The handler may
        // take the bytes (swap them out); they are dropped when the call returns.
        virtual void onMessage(bool binary, std::vector<unsigned char>& bytes) = 0;
        // A whole control frame, answered by the handler (a close frame's code and reason
        // are checked by then).
        virtual void onControlFrame(int opcode, const unsigned char* payload, size_t length) = 0;
    };

    // Messages whose frames add up to more than `maxMessageSize` bytes fail with
    // MESSAGE_TOO_BIG as soon as a frame header announces it.
    explicit WebSocketFrameReader(uint64_t maxMessageSize) : _maxMessageSize(maxMessageSize) {}

    // Reads the bytes, calling the handler as messages and control frames complete.
    // Returns 0, or the close code of the fault that stopped the reading (then and later
    // nothing more is read).
    uint16_t feed(const unsigned char* bytes, size_t length, Handler& handler);

    uint16_t failure() const { return _failure; }
    // Why the reading stopped, for the log.
    const std::string& failureReason() const { return _reason; }
    // Bytes of the message being joined, 0 between messages.
    size_t pendingMessageBytes() const { return _message.size(); }

    // Whether a peer may send this close code (the codes defined for use on the wire, and
    // those of libraries and applications).
    static bool isValidCloseCode(unsigned int code);

private:
    uint16_t fail(uint16_t code, const char* reason);
    // Checks a complete header; 0 when the frame may be read.
    uint16_t checkHeader(Handler& handler);
    uint16_t checkClose();
    void takePiece(const unsigned char* bytes, size_t length);
    void endMessage(Handler& handler);

    uint64_t _maxMessageSize;
    std::vector<unsigned char> _header;  // the header read so far
    bool _inPayload = false;
    int _opcode = 0;
    bool _fin = false;
    uint64_t _remaining = 0;
    bool _inMessage = false;  // a text or binary message without its last frame yet
    bool _messageBinary = false;
    std::vector<unsigned char> _message;  // the message's bytes so far
    Utf8Validator _text;                  // the text message's bytes so far
    std::vector<unsigned char> _control;  // a control frame's payload
    uint16_t _failure = 0;
    std::string _reason;
};

}  // namespace stage::network
