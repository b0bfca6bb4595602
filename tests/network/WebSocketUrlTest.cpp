/*
 * Runs each row of a table through WebSocketUrl::parse and compares the host, port, path and
 * secure flag with the expected values. A missing port falls back to the scheme's default, while a
 * port that is present but empty, negative or not a number reads as 0, and one that is too large
 * is held at 65535.
 */
#include "stage/network/WebSocketUrl.h"

#include <gtest/gtest.h>

using stage::network::WebSocketUrl;

namespace {

struct UrlCase {
    const char* url;
    const char* host;
    unsigned int port;
    const char* path;
    bool secure;
};

const UrlCase kUrlCases[] = {
    {"ws://host:8080/chat?room=1", "host", 8080, "/chat?room=1", false},
    {"ws://host", "host", 80, "/", false},
    {"wss://host/x", "host", 443, "/x", true},  // TLS defaults to 443
    {"wss://host:8443/x", "host", 8443, "/x", true},
    {"host:9000/a/b", "host", 9000, "/a/b", false},  // no scheme reads as ws://
    {"ws://host:abc/", "host", 0, "/", false},
    {"ws://h/chat?t=12:30", "h", 80, "/chat?t=12:30", false},  // a colon in the query is no port
    {"ws://h:99999999999999999999/", "h", 65535, "/", false},
    {"ws://h:-5/", "h", 0, "/", false},
    {"", "", 80, "/", false},
    {"wss://", "", 443, "/", true},
    {"ws://:/", "", 0, "/", false},
};

TEST(WebSocketUrl, ParsesTheTable) {
    for (const UrlCase& c : kUrlCases) {
        // A failed EXPECT doesn't stop the loop, so the trace tells which URL failed.
        SCOPED_TRACE(c.url);
        const WebSocketUrl u = WebSocketUrl::parse(c.url);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.path, c.path);
        EXPECT_EQ(u.secure, c.secure);
    }
}

}  // namespace
