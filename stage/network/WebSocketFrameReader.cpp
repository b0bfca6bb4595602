#include "stage/network/WebSocketFrameReader.h"

#include <algorithm>

namespace stage::network {

namespace {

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

uint16_t WebSocketFrameReader::fail(uint16_t code, const char* reason) {
    _failure = code;
    _reason = reason;
    _header.clear();
    _control.clear();
    return code;
}

uint16_t WebSocketFrameReader::checkHeader() {
    const int length7 = _header[1] & 0x7f;
    uint64_t length = static_cast<uint64_t>(length7);
    if (length7 == 126) {
        length = (uint64_t{_header[2]} << 8) | _header[3];
    } else if (length7 == 127) {
        length = 0;
        for (size_t i = 2; i < 10; ++i) length = (length << 8) | _header[i];
        if (length >> 63) return fail(PROTOCOL_ERROR, "a frame length with its top bit set");
    }
    if (length > _maxFrameSize) return fail(MESSAGE_TOO_BIG, "a frame larger than this client keeps");
    if (_opcode == CONTINUATION) {
        if (!_fragmented) return fail(PROTOCOL_ERROR, "a continuation frame outside a fragmented message");
        if (_fin) _fragmented = false;
    } else if (_opcode == TEXT || _opcode == BINARY) {
        if (_fragmented) return fail(PROTOCOL_ERROR, "a new message inside a fragmented one");
        if (!_fin) {
            _fragmented = true;
            _fragmentedBinary = _opcode == BINARY;
        }
    }
    _remaining = length;
    return 0;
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
            if (checkHeader() != 0) return _failure;
            _header.clear();
            _inPayload = true;
            // A frame without payload is complete at once, below.
            if (_remaining > 0) continue;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, _remaining));
        _remaining -= n;
        if (isControl(_opcode)) {
            _control.insert(_control.end(), bytes, bytes + n);
            if (_remaining == 0) {
                _inPayload = false;
                handler.onControlFrame(_opcode, _control.data(), _control.size());
                _control.clear();
            }
        } else {
            const bool binary = _opcode == CONTINUATION ? _fragmentedBinary : _opcode == BINARY;
            if (_remaining == 0) _inPayload = false;
            handler.onDataPiece(binary, bytes, n, _remaining);
        }
        bytes += n;
        length -= n;
    }
    return _failure;
}

}  // namespace stage::network
