// The opening handshake: the request text, and the checks of the server's reply in pieces.
#include "stage/network/WebSocketHandshake.h"

#include "stage/network/WebSocketUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using stage::network::WebSocketHandshake;
using stage::network::WebSocketUrl;

namespace {

// The key and accept value of the protocol's own example.
const char* const kKey = "dGhlIHNhbXBsZSBub25jZQ==";
// Base64 of a 20-byte SHA-1 digest, hence 28 characters. It depends on the key, so every handshake
// in these tests that is to be accepted must be made with kKey.
const char* const kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// Each extra header must bring its own line end, since the last "\r\n" here is the blank line that
// ends the head. The spelling "WebSocket" and the list "keep-alive, Upgrade" make the client
// ignore case and look inside a list.
std::string reply(const std::string& extra = "", const std::string& accept = kAccept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
           "Sec-WebSocket-Accept: " + accept + "\r\n" + extra + "\r\n";
}

TEST(WebSocketHandshake, RequestCarriesTheKeyAndTheOfferedProtocols) {
    WebSocketHandshake handshake(kKey, {"chat", "superchat"});
    // Compared as a whole, so a change in the order or spelling of the headers fails here. The
    // query stays in the request line.
    EXPECT_EQ(handshake.request(WebSocketUrl::parse("ws://example.com/chat?x=1")),
              "GET /chat?x=1 HTTP/1.1\r\nHost: example.com\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://example.com\r\n"
              "Sec-WebSocket-Protocol: chat, superchat\r\nSec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(WebSocketHandshake::acceptFor(kKey), kAccept);
    const unsigned char bytes[] = {'a', 'b', 'c', 'd'};
    // One byte left over gives two characters and "==", two give three and "=". Four bytes are a
    // full group plus one left over.
    EXPECT_EQ(WebSocketHandshake::base64(bytes, 1), "YQ==");
    EXPECT_EQ(WebSocketHandshake::base64(bytes, 2), "YWI=");
    EXPECT_EQ(WebSocketHandshake::base64(bytes, 4), "YWJjZA==");
}

// Host names the port unless it is the scheme's own.
TEST(WebSocketHandshake, HostNamesThePortUnlessItIsTheSchemes) {
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"ws://example.com:80/", "example.com"},
        {"ws://example.com/", "example.com"},
        {"wss://example.com:443/", "example.com"},
        {"wss://example.com/", "example.com"},
        {"ws://example.com:443/", "example.com:443"},
        {"wss://example.com:80/", "example.com:80"},
        {"ws://127.0.0.1:8080/x", "127.0.0.1:8080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string request = WebSocketHandshake(kKey, {}).request(WebSocketUrl::parse(c.url));
        // The line ends on both sides matter: without the closing one, "example.com" would also be
        // found in "example.com:443".
        EXPECT_NE(request.find("\r\nHost: " + std::string(c.host) + "\r\n"), std::string::npos) << request;
        // Origin names the host alone.
        const std::string bareHost = std::string(c.host).substr(0, std::string(c.host).find(':'));
        // The scheme is http for the wss addresses as well.
        EXPECT_NE(request.find("\r\nOrigin: http://" + bareHost + "\r\n"), std::string::npos) << request;
    }
}

TEST(WebSocketHandshake, AGoodReplyIsAcceptedAndTheFramesAfterItAreLeft) {
    // With 1000 the whole head and "FRAMES" arrive in one call, so feed itself must stop at the
    // blank line; with 1 the loop ends before any frame byte is fed.
    for (size_t step : {size_t{1}, size_t{3}, size_t{1000}}) {
        SCOPED_TRACE(step);
        WebSocketHandshake handshake(kKey, {"chat"});
        const std::string text = reply("Sec-WebSocket-Protocol: chat\r\n") + "FRAMES";
        size_t offset = 0;
        WebSocketHandshake::State state = WebSocketHandshake::State::READING;
        while (state == WebSocketHandshake::State::READING && offset < text.size()) {
            const size_t n = std::min(step, text.size() - offset);
            size_t consumed = 0;
            state = handshake.feed(text.data() + offset, n, consumed);
            EXPECT_LE(consumed, n);
            offset += consumed;
            // While more is needed, the whole piece must have been taken, or the next one would
            // start at the wrong place. Only the call that accepts may leave bytes over.
            if (state == WebSocketHandshake::State::READING) {
                EXPECT_EQ(consumed, n);
            }
        }
        EXPECT_EQ(state, WebSocketHandshake::State::ACCEPTED) << handshake.failure();
        // The offset adds up what was consumed, so it points just past the blank line, where the
        // frame reader has to begin.
        EXPECT_EQ(text.substr(offset), "FRAMES");
        EXPECT_EQ(handshake.protocol(), "chat");
    }
}

TEST(WebSocketHandshake, RepliesThatAreNoUpgradeAreRefused) {
    // "1010" begins with 101, so the status must be compared whole. The second accept header is
    // refused although its value is right, and the protocol "other" because the handshake below
    // offers only "chat".
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"status 200", "HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
        {"status 1010", "HTTP/1.1 1010 x\r\n\r\n"},
        {"no upgrade header", "HTTP/1.1 101 x\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + std::string(kAccept) + "\r\n\r\n"},
        {"no connection header", "HTTP/1.1 101 x\r\nUpgrade: websocket\r\nSec-WebSocket-Accept: " + std::string(kAccept) + "\r\n\r\n"},
        {"wrong accept", reply("", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=")},
        {"two accepts", reply("Sec-WebSocket-Accept: " + std::string(kAccept) + "\r\n")},
        {"protocol not offered", reply("Sec-WebSocket-Protocol: other\r\n")},
        {"an extension", reply("Sec-WebSocket-Extensions: permessage-deflate\r\n")},
        {"a line without colon", reply("garbage\r\n")},
        {"empty", "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebSocketHandshake handshake(kKey, {"chat"});
        size_t consumed = 0;
        EXPECT_EQ(handshake.feed(c.text.data(), c.text.size(), consumed), WebSocketHandshake::State::REFUSED);
        EXPECT_FALSE(handshake.failure().empty());
        // Refused for good.
        EXPECT_EQ(handshake.feed(c.text.data(), c.text.size(), consumed), WebSocketHandshake::State::REFUSED);
        // The variable is not reset between the two calls, so whatever the first left in it, the
        // second has to report that it took nothing.
        EXPECT_EQ(consumed, 0u);
    }
}

TEST(WebSocketHandshake, AReplyHeadPastTheLimitIsRefused) {
    WebSocketHandshake handshake(kKey, {});
    // The filler alone is as long as the limit, so the head is past it with the status line added.
    // No blank line follows: a reader without a limit would still be READING at the end.
    const std::string head = "HTTP/1.1 101 x\r\nX-Filler: " + std::string(WebSocketHandshake::kMaxReplyHead, 'x');
    WebSocketHandshake::State state = WebSocketHandshake::State::READING;
    // The type is spelled out for std::min because 1000 is an int and the rest a size_t, from
    // which no common type can be deduced.
    for (size_t offset = 0; offset < head.size() && state == WebSocketHandshake::State::READING; offset += 1000) {
        size_t consumed = 0;
        state = handshake.feed(head.data() + offset, std::min<size_t>(1000, head.size() - offset), consumed);
    }
    EXPECT_EQ(state, WebSocketHandshake::State::REFUSED);
}

}  // namespace
