// The client against the local echo server, a server library: sub-protocol selection,
// round trips, and messages the library sends in fragments or empty.
#include "support/PeerProcess.h"
#include "WebSocketRecorder.h"

#include <gtest/gtest.h>

using stage::network::WebSocket;
using stage::test::PeerProcess;
using stage::test::WebSocketRecorder;

namespace {

TEST(WebSocketEcho, EchoesTextAndBinaryWithASubProtocol) {
    PeerProcess server(stage::test::peerScript("ws_echo_server.py"), {});
    ASSERT_TRUE(server.ok());
    WebSocketRecorder recorder;
    WebSocket ws;
    const std::vector<std::string> protocols = {"superchat", "chat"};
    ws.init(recorder, "ws://127.0.0.1:" + std::to_string(server.port()) + "/echo", &protocols);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }));
    ASSERT_EQ(recorder.kinds(), "open");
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
    ASSERT_TRUE(server.ok());
    WebSocketRecorder recorder;
    WebSocket ws;
    ws.init(recorder, "ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }));
    ASSERT_EQ(recorder.kinds(), "open");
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

}  // namespace
