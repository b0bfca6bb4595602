// The client against the local echo server, a server library: sub-protocol selection,
// round trips, messages the library sends in fragments or empty, text that is not UTF-8,
// which the library (a strict peer) would fail the connection for, and the closing
// handshake as the library sees it.
#include "support/PeerProcess.h"
#include "WebSocketRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using stage::network::WebSocket;
using stage::test::PeerProcess;
using stage::test::WebSocketRecorder;

namespace {

// Connects ws to the server at the path and runs frames until it has opened (or failed).
::testing::AssertionResult opens(WebSocket& ws, WebSocketRecorder& recorder, const PeerProcess& server,
                                 const std::string& path = "/",
                                 const std::vector<std::string>* protocols = nullptr) {
    if (!server.ok()) return ::testing::AssertionFailure() << "the server did not start";
    ws.init(recorder, "ws://127.0.0.1:" + std::to_string(server.port()) + path, protocols);
    if (!recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }))
        return ::testing::AssertionFailure() << "neither open nor closed";
    if (recorder.kinds() != "open") return ::testing::AssertionFailure() << recorder.kinds();
    return ::testing::AssertionSuccess();
}

TEST(WebSocketEcho, EchoesTextAndBinaryWithASubProtocol) {
    PeerProcess server(stage::test::peerScript("ws_echo_server.py"), {});
    WebSocketRecorder recorder;
    WebSocket ws;
    const std::vector<std::string> protocols = {"superchat", "chat"};
    ASSERT_TRUE(opens(ws, recorder, server, "/echo", &protocols));
    EXPECT_EQ(ws.getReadyState(), WebSocket::OPEN);

    const std::string big(10000, 'q');
    const unsigned char bin[] = {0, 1, 2, 255};
    ws.send("hello");
    ws.send(bin, sizeof bin);
    ws.send(big);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.messages().size() >= 3; }));
    const auto m = recorder.messages();
    EXPECT_EQ(m[0].bytes, "hello");
    EXPECT_EQ(m[1].bytes, std::string("\0\1\2\xff", 4));
    EXPECT_TRUE(m[1].binary);
    EXPECT_EQ(m[2].bytes, big);  // the server joins the 2 KB frames into one message
    ws.close();
    EXPECT_EQ(recorder.count("close"), 1);
}

// Each message reaches the delegate once, whole, whatever frames carried it; empty ones too.
TEST(WebSocketEcho, FragmentedAndEmptyMessagesArriveOnceEach) {
    PeerProcess server(stage::test::peerScript("ws_echo_server.py"), {"--script"});
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(opens(ws, recorder, server));
    // A last request whose answer marks the end: nothing else arrives in between.
    for (const char* request : {"?fragments", "?emptytext", "?binfragments", "?empty", "end"}) ws.send(request);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.messages().size() >= 5; })) << recorder.kinds();
    const auto m = recorder.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].bytes, "fragmented");
    EXPECT_FALSE(m[0].binary);
    EXPECT_TRUE(m[0].terminated);
    EXPECT_EQ(m[1].bytes, "");
    EXPECT_FALSE(m[1].binary);
    EXPECT_TRUE(m[1].terminated);
    EXPECT_EQ(m[2].bytes, std::string("\0\1\2\xff", 4));
    EXPECT_TRUE(m[2].binary);
    EXPECT_EQ(m[3].bytes, "");
    EXPECT_TRUE(m[3].binary);
    EXPECT_EQ(m[4].bytes, "text 3 656e64");
    ws.close();
    EXPECT_EQ(recorder.kinds(), "open message message message message message close");
}

// What the script peer answers for a text message.
std::string describedText(const std::string& bytes) {
    std::string hex;
    char digits[3];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return "text " + std::to_string(bytes.size()) + " " + hex;
}

// A text that is not UTF-8 never reaches the wire: the delegate is told, and the connection
// stays open for what follows. UTF-8 text, a NUL byte included, goes out as text.
TEST(WebSocketEcho, TextThatIsNotUtf8IsRefusedAndTheConnectionStaysOpen) {
    PeerProcess server(stage::test::peerScript("ws_echo_server.py"), {"--script"});
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(opens(ws, recorder, server));
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII", "hello", true},
        {"two, three and four bytes", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80", true},
        {"a NUL byte", std::string("a\0b", 3), true},
        {"packed bytes", "\x08\x96\x01\xfe\xff", false},
        {"an overlong form", "\xc0\xaf", false},
        {"a surrogate half", "\xed\xa0\x80", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"cut off inside a character", "ok\xe2\x82", false},
    };
    const std::string end = describedText("end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = recorder.messages().size();
        const int errors = recorder.count("error");
        // The peer answers every message it gets: the answer to "end" comes after any other.
        ws.send(c.text);
        ws.send("end");
        ASSERT_TRUE(recorder.pumpUntil([&] {
            const auto m = recorder.messages();
            return recorder.count("close") > 0 || (m.size() > before && m.back().bytes == end);
        })) << recorder.kinds();
        const auto m = recorder.messages();
        if (c.valid) {
            ASSERT_EQ(m.size(), before + 2) << recorder.kinds();
            EXPECT_EQ(m[before].bytes, describedText(c.text));
            EXPECT_EQ(recorder.count("error"), errors);
        } else {
            ASSERT_EQ(m.size(), before + 1) << recorder.kinds();
            // The error was queued before the answer arrived, so it has been delivered.
            EXPECT_EQ(recorder.count("error"), errors + 1);
            EXPECT_EQ(recorder.errorCode, WebSocket::CONNECTION_FAILURE);
        }
        EXPECT_EQ(ws.getReadyState(), WebSocket::OPEN);
    }
    EXPECT_EQ(recorder.count("close"), 0);
    ws.close();
    EXPECT_EQ(recorder.count("close"), 1);
}

// Messages sent just before the socket closes go out first, in order, then a close frame
// with 1000, whether the program calls close() or just destroys the socket. The socket is
// destroyed at once in both: the closing goes on without it.
TEST(WebSocketEcho, WhatWasSentGoesOutBeforeANormalClose) {
    PeerProcess server(stage::test::peerScript("ws_echo_server.py"), {"--report"});
    ASSERT_TRUE(server.ok());
    const std::string big(5000, 'q');  // three frames
    const unsigned char bin[] = {0, 1, 255};
    for (const bool callsClose : {true, false}) {
        const std::string path = callsClose ? "/close" : "/destroy";
        SCOPED_TRACE(path);
        {
            WebSocketRecorder recorder;
            WebSocket ws;
            ASSERT_TRUE(opens(ws, recorder, server, path));
            ws.send("score 10");
            ws.send(big);
            ws.send(bin, sizeof bin);
            if (callsClose) {
                ws.close();
                EXPECT_EQ(recorder.kinds(), "open close");
                EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
            }
        }
        const std::vector<std::string> expected = {"OPEN", describedText("score 10"), describedText(big),
                                                   "binary 3 0001ff", "CLOSED 1000"};
        EXPECT_EQ(server.readLinesOf(path + " ", "CLOSED"), expected);
    }
}

}  // namespace
