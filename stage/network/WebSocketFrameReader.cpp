#include "stage/network/WebSocketFrameReader.h"

#include <algorithm>

namespace stage::network {

namespace {

// A message buffer larger than this is given back after its message; smaller ones are
// kept for the next message.
constexpr size_t kKeptMessageCapacity = 64 * 1024;

bool isControl(int opcode) {
    return (opcode & 0x8) != 0;
}

bool isKnown(int opcode) {
    switch (opcode) {
        case WebSocketFrameReader::CONTINUATION:
        case WebSocketFrameReader::TEXT:
        case WebSocketFrameReader::BINARY:
        case WebSocketFrameReader::CLOSE:
        case WebSocketFrameReader::PING:
        case WebSocketFrameReader::PONG:
            return true;
        default:
            return false;
    }
}

// The header's whole length, known from its second byte on (the mask key is never read:
// a masked frame fails at that byte).
size_t headerLength(const std::vector<unsigned char>& header) {
    const int length7 = header[1] & 0x7f;
    return length7 == 126 ? 4 : length7 == 127 ? 10 : 2;
}

}  // namespace

bool WebSocketFrameReader::isValidCloseCode(unsigned int code) {
    // 1004 is reserved, 1005 and 1006 only stand for "no code" and "no close frame" in
    // reports, 1015 for a failed TLS handshake; 1012 to 1014 were registered after the
    // protocol's first codes and servers send them.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

uint16_t WebSocketFrameReader::fail(uint16_t code, const char* reason) {
    _failure = code;
    _reason = reason;
    _header.clear();
    _control.clear();
    _inMessage = false;
    std::vector<unsigned char>().swap(_message);
    return code;
}

uint16_t WebSocketFrameReader::checkHeader(Handler& handler) {
    const int length7 = _header[1] & 0x7f;
    uint64_t length = static_cast<uint64_t>(length7);
    if (length7 == 126) {
        length = (uint64_t{_header[2]} << 8) | _header[3];
    } else if (length7 == 127) {
        length = 0;
        for (size_t i = 2; i < 10; ++i) length = (length << 8) | _header[i];
        if (length >> 63) return fail(PROTOCOL_ERROR, "a frame length with its top bit set");
    }
    if (_opcode == CONTINUATION) {
        if (!_inMessage) return fail(PROTOCOL_ERROR, "a continuation frame outside a fragmented message");
    } else if (_opcode == TEXT || _opcode == BINARY) {
        if (_inMessage) return fail(PROTOCOL_ERROR, "a new message inside a fragmented one");
        _inMessage = true;
        _messageBinary = _opcode == BINARY;
        _text.reset();
    }
    if (!isControl(_opcode)) {
        // Announced, not yet kept: the message never grows past the limit.
        if (length > _maxMessageSize - _message.size())
            return fail(MESSAGE_TOO_BIG, "a message larger than this client keeps");
        if (const uint16_t code = handler.onMessageGrowing(_message.size() + length))
            return fail(code, "no room for the message");
    }
    _remaining = length;
    return 0;
}

uint16_t WebSocketFrameReader::checkClose() {
    if (_control.size() == 1) return fail(PROTOCOL_ERROR, "a close frame of one byte");
    if (_control.size() < 2) return 0;
    const unsigned int code = (static_cast<unsigned int>(_control[0]) << 8) | _control[1];
    if (!isValidCloseCode(code)) return fail(PROTOCOL_ERROR, "a close code a peer may not send");
    Utf8Validator reason;
    if (!reason.feed(_control.data() + 2, _control.size() - 2) || !reason.complete())
        return fail(INVALID_PAYLOAD, "a close reason that is not UTF-8");
    return 0;
}

void WebSocketFrameReader::takePiece(const unsigned char* bytes, size_t length) {
    // Room grows with what arrives, not with what the header announces, and never past the
    // limit.
    const size_t needed = _message.size() + length;
    if (_message.capacity() < needed) {
        const uint64_t doubled = std::max<uint64_t>(needed, uint64_t{2} * _message.capacity());
        _message.reserve(static_cast<size_t>(std::min(doubled, _maxMessageSize)));
    }
    _message.insert(_message.end(), bytes, bytes + length);
}

void WebSocketFrameReader::endMessage(Handler& handler) {
    _inMessage = false;
    handler.onMessage(_messageBinary, _message);
    _message.clear();
    if (_message.capacity() > kKeptMessageCapacity) std::vector<unsigned char>().swap(_message);
}

uint16_t WebSocketFrameReader::feed(const unsigned char* bytes, size_t length, Handler& handler) {
    while (length > 0 && _failure == 0) {
        if (!_inPayload) {
            _header.push_back(*bytes++);
            --length;
            if (_header.size() == 2) {
                _fin = (_header[0] & 0x80) != 0;
                _opcode = _header[0] & 0x0f;
                if ((_header[0] & 0x70) != 0) return fail(PROTOCOL_ERROR, "reserved bits set");
                if (!isKnown(_opcode)) return fail(PROTOCOL_ERROR, "a reserved opcode");
                if ((_header[1] & 0x80) != 0) return fail(PROTOCOL_ERROR, "a masked frame from the server");
                if (isControl(_opcode) && (!_fin || (_header[1] & 0x7f) > 125))
                    return fail(PROTOCOL_ERROR, "a fragmented or long control frame");
            }
            if (_header.size() < 2 || _header.size() < headerLength(_header)) continue;
            if (checkHeader(handler) != 0) return _failure;
            _header.clear();
            _inPayload = true;
            // A frame without payload is complete at once, below.
            if (_remaining > 0) continue;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, _remaining));
        _remaining -= n;
        if (_remaining == 0) _inPayload = false;
        if (isControl(_opcode)) {
            _control.insert(_control.end(), bytes, bytes + n);
            if (_remaining == 0) {
                if (_opcode == CLOSE && checkClose() != 0) return _failure;
                handler.onControlFrame(_opcode, _control.data(), _control.size());
                _control.clear();
            }
        } else {
            // Text fails at its first byte that cannot be UTF-8, whichever frame holds it.
            if (!_messageBinary && !_text.feed(bytes, n))
                return fail(INVALID_PAYLOAD, "a text message that is not UTF-8");
            takePiece(bytes, n);
            if (_remaining == 0 && _fin) {
                if (!_messageBinary && !_text.complete())
                    return fail(INVALID_PAYLOAD, "a text message that ends inside a character");
                endMessage(handler);
            }
        }
        bytes += n;
        length -= n;
    }
    return _failure;
}

}  // namespace stage::network
