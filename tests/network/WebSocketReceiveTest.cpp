// What the client receives from a raw peer that sends frames the test builds, one table per
// cause: fragmented messages, empty messages, text that is not UTF-8, close frames, the
// Host header, and messages past the limits.
#include "support/PeakMemory.h"
#include "support/PeerProcess.h"
#include "WebSocketRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using stage::network::WebSocket;
using stage::test::PeakMemory;
using stage::test::PeerProcess;
using stage::test::WebSocketEvent;
using stage::test::WebSocketRecorder;

namespace {

// A frame as a server writes it.
std::string serverFrame(int opcode, const std::string& payload, bool fin = true) {
    std::string out(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
    const uint64_t n = payload.size();
    if (n < 126) {
        out += static_cast<char>(n);
    } else if (n < 65536) {
        out += static_cast<char>(126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xff);
    } else {
        out += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
    }
    return out + payload;
}

std::string closeFrame(unsigned int code, const std::string& reason = "") {
    return serverFrame(8, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)} + reason);
}

// The peer's step that sends these bytes as they are.
std::string raw(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out = "raw:";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// "t:" text or "b:" binary, then the bytes.
std::string describe(const WebSocketEvent& m) {
    return (m.binary ? "b:" : "t:") + m.bytes;
}

struct Outcome {
    std::string kinds;                  // the delegate's events
    std::vector<std::string> messages;  // as described
    std::vector<std::string> peer;      // what the peer saw of this connection
    bool has(const std::string& line) const { return std::find(peer.begin(), peer.end(), line) != peer.end(); }
};

// A peer that plays, on each connection, the steps that the request path names.
class StepPeer {
public:
    StepPeer() : _peer(stage::test::peerScript("ws_raw_peer.py"), {"--script=accept,path"}) {}
    bool ok() const { return _peer.ok(); }
    int port() const { return _peer.port(); }

    // Connects and lets the peer play `steps` (after the handshake). Without `ends`, the
    // peer ends with the text "end", and the messages before it are all that arrived.
    Outcome play(const std::string& steps, bool ends = false) {
        const std::string all = ends ? steps : steps + "," + raw(serverFrame(1, "end"));
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, "ws://127.0.0.1:" + std::to_string(_peer.port()) + "/" + all);
        Outcome out;
        const bool done = recorder.pumpUntil(
            [&] {
                const auto m = recorder.messages();
                return recorder.count("close") > 0 || (!ends && !m.empty() && m.back().bytes == "end");
            });
        EXPECT_TRUE(done) << recorder.kinds();
        if (recorder.count("close") == 0) ws.close();
        for (const auto& m : recorder.messages()) out.messages.push_back(describe(m));
        if (!ends && !out.messages.empty() && out.messages.back() == "t:end") out.messages.pop_back();
        out.kinds = recorder.kinds();
        out.peer = _peer.readLinesUntil("EOF");
        return out;
    }

private:
    PeerProcess _peer;
};

struct PeerSocket {
    explicit PeerSocket(const std::string& script)
        : peer(stage::test::peerScript("ws_raw_peer.py"), {"--script=" + script}) {
        if (peer.ok()) ws.init(recorder, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/");
    }
    bool waitClosed() {
        return recorder.pumpUntil([&] { return recorder.count("close") > 0; });
    }
    PeerProcess peer;
    WebSocketRecorder recorder;
    WebSocket ws;
};

// The first line the peer reports that begins with `prefix`.
std::string firstLineWith(PeerProcess& peer, const std::string& prefix) {
    for (int i = 0; i < 16; ++i) {
        const std::string line = peer.readLine();
        if (line.empty() || line.rfind(prefix, 0) == 0) return line;
    }
    return "";
}

// Whether the peer reports this line before the connection's end.
bool sawLine(PeerProcess& peer, const std::string& line) {
    const std::vector<std::string> lines = peer.readLinesUntil("EOF");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct MessageCase {
    const char* what;
    std::string steps;
    std::vector<std::string> messages;
    std::vector<std::string> peerLines;  // lines the peer must have seen
};

void expectMessages(const MessageCase* begin, const MessageCase* end) {
    StepPeer peer;
    ASSERT_TRUE(peer.ok());
    for (const MessageCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        const Outcome out = peer.play(c->steps);
        EXPECT_EQ(out.messages, c->messages);
        EXPECT_EQ(out.kinds.find("error"), std::string::npos) << out.kinds;
        for (const std::string& line : c->peerLines) EXPECT_TRUE(out.has(line)) << line;
    }
}

// Each message arrives once, whole, text or binary by its first frame; a ping between its
// frames is answered before the message is complete.
TEST(WebSocketFragments, AreJoinedIntoOneMessage) {
    const std::string euro = "\xe2\x82\xac";
    const std::string smile = "\xf0\x9f\x98\x80";
    std::string oneByteFrames;
    const std::string text = "h" + euro + "llo " + smile;
    for (size_t i = 0; i < text.size(); ++i)
        oneByteFrames += serverFrame(i == 0 ? 1 : 0, text.substr(i, 1), i + 1 == text.size());
    const MessageCase cases[] = {
        {"text with a ping between its frames",
         raw(serverFrame(1, "abc", false) + serverFrame(9, "p")) + ",waitpong," + raw(serverFrame(0, "def", false) + serverFrame(0, "ghi")),
         {"t:abcdefghi"},
         {"FRAME 10 1 1 1"}},
        {"binary with a ping between its frames",
         raw(serverFrame(2, std::string("\0\1", 2), false) + serverFrame(9, "pp")) + ",waitpong," +
             raw(serverFrame(0, std::string("\2\xff", 2), false) + serverFrame(0, "")),
         {std::string("b:\0\1\2\xff", 6)},
         {"FRAME 10 1 1 2"}},
        {"a multi-byte text in frames of one byte", raw(oneByteFrames), {"t:" + text}, {}},
        {"messages around a fragmented one",
         raw(serverFrame(1, "one") + serverFrame(2, "two", false) + serverFrame(0, "2") + serverFrame(1, "three")),
         {"t:one", "b:two2", "t:three"},
         {}},
    };
    expectMessages(std::begin(cases), std::end(cases));
}

TEST(WebSocketEmptyMessages, ArriveAsMessages) {
    const MessageCase cases[] = {
        {"an empty text", raw(serverFrame(1, "")), {"t:"}, {}},
        {"an empty binary message", raw(serverFrame(2, "")), {"b:"}, {}},
        {"empty text in two empty frames", raw(serverFrame(1, "", false) + serverFrame(0, "")), {"t:"}, {}},
        {"one of each between others", raw(serverFrame(1, "a") + serverFrame(2, "") + serverFrame(1, "") + serverFrame(2, "b")),
         {"t:a", "b:", "t:", "b:b"},
         {}},
    };
    expectMessages(std::begin(cases), std::end(cases));
}

struct FailCase {
    std::string what;
    std::string steps;
    int code;  // the close code the client fails the connection with
};

// The client fails the connection: one onError, one onClose, the close code to the peer,
// and nothing of the faulty message delivered.
void expectFailures(const FailCase* begin, const FailCase* end) {
    StepPeer peer;
    ASSERT_TRUE(peer.ok());
    for (const FailCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        const Outcome out = peer.play(raw(serverFrame(1, "before")) + "," + c->steps, true);
        EXPECT_EQ(out.kinds, "open message error close");
        EXPECT_EQ(out.messages, std::vector<std::string>{"t:before"});
        EXPECT_TRUE(out.has("CLOSE " + std::to_string(c->code)));
    }
}

TEST(WebSocketInvalidText, FailsTheConnectionWith1007) {
    // A frame that announces 1000 bytes and sends only a bad first one: the client fails at
    // that byte without waiting for the rest.
    const std::string announced = serverFrame(1, std::string(1000, 'a')).substr(0, 4) + "\xff";
    const FailCase cases[] = {
        {"at the start", raw(serverFrame(1, "\xff" "abc")), 1007},
        {"in a middle fragment", raw(serverFrame(1, "ab", false) + serverFrame(0, "\xc0\xaf", false) + serverFrame(0, "cd")), 1007},
        {"in the last fragment", raw(serverFrame(1, "ab", false) + serverFrame(0, "c\xed\xa0\x80")), 1007},
        {"split between fragments", raw(serverFrame(1, "a\xe2", false) + serverFrame(0, "(b")), 1007},
        {"ending inside a character", raw(serverFrame(1, "ab\xe2\x82")), 1007},
        {"before the rest of its frame", raw(announced), 1007},
        {"in a close reason", raw(closeFrame(1000, "bye\xff")), 1007},
    };
    expectFailures(std::begin(cases), std::end(cases));
}

TEST(WebSocketFragments, OutOfOrderFramesFailTheConnectionWith1002) {
    const FailCase cases[] = {
        {"a continuation with no message open", raw(serverFrame(0, "lost")), 1002},
        {"a new message while one is open", raw(serverFrame(1, "a", false) + serverFrame(1, "b")), 1002},
        {"binary while text is open", raw(serverFrame(1, "a", false) + serverFrame(2, "b")), 1002},
    };
    expectFailures(std::begin(cases), std::end(cases));
}

TEST(WebSocketCloseFrames, ACodeAPeerMayNotSendFailsWith1002) {
    std::vector<FailCase> cases;
    for (unsigned int code : {0u, 999u, 1004u, 1005u, 1006u, 1016u, 1100u, 2000u, 2999u})
        cases.push_back({"code " + std::to_string(code), raw(closeFrame(code)), 1002});
    cases.push_back({"a close frame of one byte", raw(serverFrame(8, "\x03")), 1002});
    expectFailures(cases.data(), cases.data() + cases.size());
}

// After failing the connection the client waits for the peer to end it, reading and
// dropping what still comes, so its close frame is not lost to a reset; a peer that never
// ends it is left after the close time.
TEST(WebSocketCloseFrames, AFailedConnectionEndsWhenThePeerNeverEndsIt) {
    for (const char* after : {"silent", "endless:1000"}) {
        SCOPED_TRACE(after);
        PeerSocket s("accept," + raw(serverFrame(1, "\xff")) + "," + after);
        ASSERT_TRUE(s.peer.ok());
        ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
        EXPECT_EQ(s.recorder.kinds(), "open error close");
        EXPECT_EQ(firstLineWith(s.peer, "CLOSE"), "CLOSE 1007");
    }
}

// A valid close is answered with its code: onClose alone, no error.
TEST(WebSocketCloseFrames, AValidCloseIsAnsweredWithItsCode) {
    StepPeer peer;
    ASSERT_TRUE(peer.ok());
    struct CloseCase {
        std::string frame;
        std::string answer;
    };
    std::vector<CloseCase> cases;
    for (unsigned int code : {1000u, 1001u, 1003u, 1007u, 1011u, 1012u, 3000u, 4999u})
        cases.push_back({closeFrame(code, "r\xc3\xa9sum\xc3\xa9"), "CLOSE " + std::to_string(code)});
    cases.push_back({serverFrame(8, ""), "CLOSE -"});
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const Outcome out = peer.play(raw(c.frame), true);
        EXPECT_EQ(out.kinds, "open close");
        EXPECT_TRUE(out.has(c.answer));
    }
}

// On a port other than the scheme's own, Host names it (port 80 is the handshake test's).
TEST(WebSocketHostHeader, NamesAPortThatIsNotTheSchemes) {
    StepPeer peer;
    ASSERT_TRUE(peer.ok());
    const Outcome out = peer.play("");
    const std::string host = "127.0.0.1:" + std::to_string(peer.port());
    EXPECT_TRUE(out.has("REQUEST /," + raw(serverFrame(1, "end")) + " " + host + " http://127.0.0.1"))
        << (out.peer.empty() ? "" : out.peer[0]);
}

// A message in a great many small frames is one message: the queue holds it once.
TEST(WebSocketMessageLimits, ManySmallFragmentsMakeOneMessage) {
    PeerSocket s("accept,fragmented:1048576:64,text:3");
    ASSERT_TRUE(s.peer.ok());
    ASSERT_TRUE(s.recorder.pumpUntil([&] { return s.recorder.messages().size() >= 2 || s.recorder.count("close"); }))
        << s.recorder.kinds();
    const auto m = s.recorder.messages();
    ASSERT_EQ(m.size(), 2u) << s.recorder.kinds();
    EXPECT_EQ(m[0].bytes.size(), 1048576u);
    EXPECT_EQ(m[0].bytes.substr(0, 28), "abcdefghijklmnopqrstuvwxyzab");
    EXPECT_EQ(m[1].bytes, "abc");
    EXPECT_EQ(s.recorder.count("error"), 0);
}

// A message past the limit fails the connection with 1009 as soon as a frame announces it;
// what was gathered of it is dropped, so memory stays bounded.
TEST(WebSocketMessageLimits, AMessagePastTheLimitFailsWith1009) {
    struct LimitCase {
        const char* script;
        size_t limit;
    };
    const LimitCase cases[] = {
        {"accept,fragmented:1073741824:65536:binary", WebSocket::kDefaultMaxMessageSize},
        {"accept,endless:60000", WebSocket::kDefaultMaxMessageSize},
        {"accept,endless:1000", 256 * 1024},
        {"accept,fragmented:300000:64", 256 * 1024},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.script);
        const PeakMemory memory;
        WebSocket::setMaxMessageSize(c.limit);
        PeerSocket s(c.script);
        WebSocket::setMaxMessageSize(WebSocket::kDefaultMaxMessageSize);
        ASSERT_TRUE(s.peer.ok());
        ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
        EXPECT_EQ(s.recorder.kinds(), "open error close");
        EXPECT_TRUE(sawLine(s.peer, "CLOSE 1009"));
        // The limit, and what the reading and the sanitizers keep around it.
        EXPECT_LT(memory.riseBytes(), static_cast<long long>(c.limit) * 3 + 24 * PeakMemory::kMiB);
    }
}

// The receive queue's limits hold for a message while it is joined.
TEST(WebSocketMessageLimits, TheReceiveQueueLimitsHoldForAMessageBeingJoined) {
    WebSocket::setReceiveQueueLimits(WebSocket::kDefaultMaxQueuedMessages, 100000);
    PeerSocket s("accept,fragmented:300000:1000");
    WebSocket::setReceiveQueueLimits(WebSocket::kDefaultMaxQueuedMessages, WebSocket::kDefaultMaxQueuedBytes);
    ASSERT_TRUE(s.peer.ok());
    ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
    EXPECT_EQ(s.recorder.kinds(), "open error close");
    EXPECT_TRUE(sawLine(s.peer, "CLOSE 1008"));
}

// A peer that ends the connection in the middle of a message: onClose, nothing partial.
TEST(WebSocketMessageLimits, AConnectionEndingInsideAMessageDeliversNothingOfIt) {
    for (const char* ending : {"close", "drop"}) {
        SCOPED_TRACE(ending);
        StepPeer peer;
        ASSERT_TRUE(peer.ok());
        const Outcome out = peer.play(raw(serverFrame(1, "whole") + serverFrame(1, "abc", false) + serverFrame(0, "def", false)) +
                                          "," + ending,
                                      true);
        EXPECT_EQ(out.kinds, "open message close");
        EXPECT_EQ(out.messages, std::vector<std::string>{"t:whole"});
    }
}

}  // namespace
