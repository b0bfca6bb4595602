/*
 * Builds the upgrade request of a WebSocket client and judges the server's reply. request() only
 * produces text; the caller passes reply bytes to feed(), which gathers them in _head until the
 * blank line and then runs check() once over the whole head. check() compares the reply with the
 * key and sub-protocols given at construction, so the object that made the request must also read
 * its reply. ACCEPTED and REFUSED are final: later calls of feed() consume nothing.
 */
#include "stage/network/WebSocketHandshake.h"

#include "stage/network/WebSocketLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

namespace stage::network {

namespace {

const char* const kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Whether a comma-separated header value holds the token (compared without case).
bool hasToken(const std::string& value, const std::string& token) {
    // The token must come in lower case, since only the pieces of the value are lowered.
    // "keep-alive, Upgrade" gives "keep-alive", then "upgrade"; after the last piece start is size
    // + 1, which ends the loop.
    size_t start = 0;
    while (start <= value.size()) {
        const size_t end = std::min(value.find(',', start), value.size());
        if (lower(trimmed(value.substr(start, end - start))) == token) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

WebSocketHandshake::WebSocketHandshake(std::string key, std::vector<std::string> protocols)
    : _key(std::move(key)), _protocols(std::move(protocols)) {}

std::string WebSocketHandshake::request(const WebSocketUrl& url) const {
    std::string host = url.host;
    if (url.port != (url.secure ? 443u : 80u)) host += ":" + std::to_string(url.port);
    std::string text = "GET " + url.path + " HTTP/1.1\r\nHost: " + host +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + _key +
                       "\r\nOrigin: http://" + url.host + "\r\n";
    if (!_protocols.empty()) {
        text += "Sec-WebSocket-Protocol: ";
        for (size_t i = 0; i < _protocols.size(); ++i) text += (i ? ", " : "") + _protocols[i];
        text += "\r\n";
    }
    return text + "Sec-WebSocket-Version: 13\r\n\r\n";
}

std::string WebSocketHandshake::base64(const unsigned char* bytes, size_t length) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        // A group of n bytes gives n + 1 characters, then "=" up to four. The 20-byte digest ends
        // in a group of two, so it becomes 28 characters, the last one "=".
        const size_t n = std::min<size_t>(3, length - i);
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string WebSocketHandshake::acceptFor(const std::string& key) {
    const std::string text = key + kGuid;
    unsigned char digest[20] = {};
    // An empty result makes check() refuse the reply, so a digest that could not be made never
    // passes as a match.
    if (websocket_library::lws_SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest) == nullptr)
        return std::string();
    return base64(digest, sizeof digest);
}

WebSocketHandshake::State WebSocketHandshake::refuse(const std::string& reason) {
    _failure = reason;
    _state = State::REFUSED;
    return _state;
}

WebSocketHandshake::State WebSocketHandshake::feed(const char* bytes, size_t length, size_t& consumed) {
    consumed = 0;
    if (_state != State::READING) return _state;
    // The blank line may be split between pieces, so the search starts up to three bytes back in
    // what was already held.
    const size_t searchFrom = _head.size() >= 3 ? _head.size() - 3 : 0;
    const size_t room = kMaxReplyHead - _head.size();
    _head.append(bytes, std::min(length, room));
    const size_t end = _head.find("\r\n\r\n", searchFrom);
    if (end == std::string::npos) {
        consumed = std::min(length, room);
        // A head that fills the limit without its blank line is refused here, so while READING
        // _head stays below the limit and the subtraction for room cannot wrap.
        if (length >= room) return refuse("a reply head longer than " + std::to_string(kMaxReplyHead) + " bytes");
        return _state;
    }
    // The bytes of this piece up to the end of the head.
    const size_t headLength = end + 4;
    // Subtracts what _head held before this piece. With 100 bytes held, a piece of 50 and a head
    // of 120, consumed is 20 and the other 30 are left to the caller.
    consumed = headLength - (_head.size() - std::min(length, room));
    _head.resize(headLength);
    return check();
}

WebSocketHandshake::State WebSocketHandshake::check() {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < _head.size()) {
        const size_t end = _head.find("\r\n", start);
        if (end == std::string::npos || end == start) break;
        lines.push_back(_head.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty()) return refuse("an empty reply");
    const std::string& status = lines[0];
    // The space after 101 keeps a longer number such as 1012 from matching; the second comparison
    // admits a status line that ends right after the code.
    if (status.compare(0, 13, "HTTP/1.1 101 ") != 0 && status != "HTTP/1.1 101")
        return refuse("the reply \"" + status.substr(0, 80) + "\"");

    bool upgrade = false, connection = false;
    // Accept and sub-protocol headers are counted because a repeated one is refused, even with
    // equal values; Upgrade and Connection may repeat, and one matching line is enough.
    int accepts = 0, protocols = 0;
    std::string accept;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string::npos) return refuse("a header line without a colon");
        const std::string name = lower(trimmed(lines[i].substr(0, colon)));
        const std::string value = trimmed(lines[i].substr(colon + 1));
        if (name == "upgrade") {
            upgrade = upgrade || lower(value) == "websocket";
        } else if (name == "connection") {
            connection = connection || hasToken(value, "upgrade");
        } else if (name == "sec-websocket-accept") {
            accept = value;
            ++accepts;
        } else if (name == "sec-websocket-protocol") {
            _protocol = value;
            ++protocols;
        } else if (name == "sec-websocket-extensions") {
            return refuse("an extension that was not offered");
        }
    }
    if (!upgrade || !connection) return refuse("a reply without the upgrade headers");
    const std::string expected = acceptFor(_key);
    if (accepts != 1 || expected.empty() || accept != expected) return refuse("a wrong Sec-WebSocket-Accept");
    if (protocols > 1 ||
        (protocols == 1 && std::find(_protocols.begin(), _protocols.end(), _protocol) == _protocols.end()))
        return refuse("a sub-protocol that was not offered");
    _state = State::ACCEPTED;
    return _state;
}

}  // namespace stage::network
