// The client against a raw peer that records the frames it receives and sends scripted
// frames and handshakes.
#include "support/ClosedPort.h"
#include "support/Patience.h"
#include "support/PeakMemory.h"
#include "support/PeerProcess.h"
#include "WebSocketRecorder.h"

#include "stage/network/WsCloseTimer.h"
#include "stage/network/WsClosingWorkers.h"
#include "stage/network/WsLingeringSockets.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using stage::network::WebSocket;
using stage::network::WsCloseTimer;
using stage::network::WsClosingWorkers;
using stage::network::WsLingeringSockets;
using stage::test::ClosedPort;
using stage::test::kPatience;
using stage::test::PeakMemory;
using stage::test::PeerProcess;
using stage::test::WebSocketRecorder;

namespace {

std::unique_ptr<PeerProcess> startRawPeer(const std::string& script) {
    return std::make_unique<PeerProcess>(stage::test::peerScript("ws_raw_peer.py"), std::vector<std::string>{"--script=" + script});
}

// The first line the peer reports that begins with `prefix`.
std::string lineWith(PeerProcess& peer, const std::string& prefix) {
    for (int i = 0; i < 8; ++i) {
        std::string line = peer.readLine();
        if (line.empty() || line.rfind(prefix, 0) == 0) return line;
    }
    return "";
}

// Waits for another thread's doing; false only after a hang (kPatience).
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string rawUrl(const PeerProcess& peer) {
    return "ws://127.0.0.1:" + std::to_string(peer.port()) + "/chat";
}

struct OpenRawSocket {
    explicit OpenRawSocket(const std::string& script, const std::vector<std::string>* protocols = nullptr)
        : peer(startRawPeer(script)) {
        if (!peer->ok()) return;
        ws.init(recorder, rawUrl(*peer), protocols);
    }
    bool waitOpen() {
        return recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }) &&
               recorder.count("open") == 1;
    }
    bool waitClosed() {
        return recorder.pumpUntil([&] { return recorder.count("close") > 0; });
    }
    std::unique_ptr<PeerProcess> peer;
    WebSocketRecorder recorder;
    WebSocket ws;
};

TEST(WebSocketRawPeer, OffersTheProtocolHeader) {
    {
        OpenRawSocket s("accept");
        ASSERT_TRUE(s.peer->ok());
        EXPECT_EQ(lineWith(*s.peer, "PROTOCOLS"), "PROTOCOLS default-protocol");
    }
    {
        std::vector<std::string> none;
        OpenRawSocket s("accept", &none);
        EXPECT_EQ(lineWith(*s.peer, "PROTOCOLS"), "PROTOCOLS default-protocol");
    }
    {
        std::vector<std::string> two = {"a", "b"};
        OpenRawSocket s("accept", &two);
        EXPECT_EQ(lineWith(*s.peer, "PROTOCOLS"), "PROTOCOLS a, b");
        ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
    }
}

TEST(WebSocketRawPeer, AddressReadsBackAndReachesTheWire) {
    auto peer = startRawPeer("accept");
    ASSERT_TRUE(peer->ok());
    const std::string port = std::to_string(peer->port());
    struct AddressCase {
        std::string url;
        unsigned int port;
        std::string path;
        bool secure;
        bool connects;
    };
    const AddressCase cases[] = {
        {"ws://127.0.0.1:" + port + "/chat?room=1", unsigned(peer->port()), "/chat?room=1", false, true},
        {"ws://127.0.0.1:" + port + "/chat?t=12:30", unsigned(peer->port()), "/chat?t=12:30", false, true},
        {"127.0.0.1:" + port, unsigned(peer->port()), "/", false, true},
        {"wss://127.0.0.1/x", 443, "/x", true, false},
        {"ws://127.0.0.1:abc/", 0, "/", false, false},
        {"ws://127.0.0.1", 80, "/", false, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, c.url);
        EXPECT_EQ(ws.getHost(), "127.0.0.1");
        EXPECT_EQ(ws.getPort(), c.port);
        EXPECT_EQ(ws.getPath(), c.path);
        EXPECT_EQ(ws.isSecure(), c.secure);
        if (c.connects) {
            EXPECT_EQ(lineWith(*peer, "REQUEST"), "REQUEST " + c.path + " 127.0.0.1:" + port + " http://127.0.0.1");
            EXPECT_TRUE(recorder.pumpUntil([&] { return recorder.count("open") > 0; }));
        }
        ws.close();
    }
}

TEST(WebSocketRawPeer, CutsMessagesIntoFrames) {
    struct SendCase {
        size_t size;
        bool binary;
        std::vector<std::string> frames;  // "opcode fin masked length"
    };
    const SendCase cases[] = {
        {5000, false, {"FRAME 1 0 1 2048", "FRAME 0 0 1 2048", "FRAME 0 1 1 904"}},
        {2048, false, {"FRAME 1 1 1 2048"}},
        {2049, true, {"FRAME 2 0 1 2048", "FRAME 0 1 1 1"}},
        {3, true, {"FRAME 2 1 1 3"}},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.size);
        OpenRawSocket s("accept");
        ASSERT_NE(lineWith(*s.peer, "PROTOCOLS"), "");
        ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
        const std::string text(c.size, 'x');
        if (c.binary) {
            s.ws.send(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()));
        } else {
            s.ws.send(text);
        }
        std::vector<std::string> got;
        for (size_t i = 0; i < c.frames.size(); ++i) got.push_back(s.peer->readLine());
        EXPECT_EQ(got, c.frames);
    }
}

// What is sent before the socket opens is dropped: it goes out neither before the server's
// answer nor after it. The peer holds its answer until told, and reports every frame it
// receives in order, so the first frame it reports is the first one the client sent.
TEST(WebSocketRawPeer, SendBeforeOpenNeverReachesThePeer) {
    OpenRawSocket s("wait,accept");
    ASSERT_TRUE(s.peer->ok());
    s.ws.send("early");
    ASSERT_NE(lineWith(*s.peer, "PROTOCOLS"), "");
    s.ws.send("early too");  // the request is out, the answer held back
    EXPECT_EQ(s.ws.getReadyState(), WebSocket::CONNECTING);
    ASSERT_TRUE(s.peer->writeLine("go"));
    EXPECT_EQ(s.peer->readLine(), "RELEASED go");
    ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
    s.ws.send("sent once open");
    EXPECT_EQ(s.peer->readLine(), "FRAME 1 1 1 14");
}

// Close needs nothing from the peer, connecting or open: the peer does nothing until it is
// told to go on, and it is told only after close has returned. A peer that had to act for
// close to return would give up waiting after kPatience, end the connection and report so.
TEST(WebSocketRawPeer, CloseNeedsNothingFromThePeer) {
    const std::string wait = "wait:" + std::to_string(kPatience.count());
    for (const std::string& script : {wait + ",accept", "accept," + wait}) {
        SCOPED_TRACE(script);
        const bool open = script.rfind("accept", 0) == 0;
        OpenRawSocket s(script);
        ASSERT_NE(lineWith(*s.peer, "PROTOCOLS"), "");  // the request is in
        if (open) {
            ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
        }
        const auto start = std::chrono::steady_clock::now();
        s.ws.close();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(s.recorder.kinds(), open ? "open close" : "close");
        EXPECT_EQ(s.ws.getReadyState(), WebSocket::CLOSED);
        ASSERT_TRUE(s.peer->writeLine("go"));
        EXPECT_EQ(lineWith(*s.peer, "RELEASED"), "RELEASED go");
        if (!open) {
            // The one timer of a connecting socket is the handshake's limit, which would end
            // a worker that close failed to wake: close comes back well before it. (An open
            // socket has no timer left: such a close would never return.) Half of it is still
            // far beyond stopping a worker on a loaded machine.
            EXPECT_LT(took, std::chrono::seconds(WebSocket::kHandshakeSeconds) / 2);
        }
    }
}

// Opens ws to the peer, which answers the handshake and never reads again, and queues more
// than the connection's buffers hold, so the writes stall.
::testing::AssertionResult stallsOnAPeerThatNeverReads(WebSocket& ws, WebSocketRecorder& recorder,
                                                       const PeerProcess& peer) {
    ws.init(recorder, rawUrl(peer));
    if (!recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; }))
        return ::testing::AssertionFailure() << "neither open nor closed";
    if (recorder.kinds() != "open") return ::testing::AssertionFailure() << recorder.kinds();
    const std::vector<unsigned char> block(2 << 20, 0x5a);
    for (int i = 0; i < 16; ++i) ws.send(block.data(), static_cast<unsigned int>(block.size()));
    return ::testing::AssertionSuccess();
}

// A stall limit far below the default, to keep a test short, for as long as it lives.
struct ShortStallLimit {
    explicit ShortStallLimit(std::chrono::milliseconds limit = std::chrono::milliseconds(500)) {
        WsCloseTimer::setStallLimit(limit);
    }
    ~ShortStallLimit() { WsCloseTimer::setStallLimit(WsCloseTimer::kDefaultStallLimit); }
};

// A peer that answers the handshake and never reads again: with megabytes queued, the
// writes stall. close() still returns, frames go on, the socket can go at once, and its
// connection is dropped after the stall limit without anything from the peer (which stays
// up all the while).
TEST(WebSocketRawPeer, APeerThatNeverReadsHoldsNeitherCloseNorTheWorker) {
    ShortStallLimit stallLimit;
    auto peer = startRawPeer("deaf");
    ASSERT_TRUE(peer->ok());
    {
        WebSocketRecorder recorder;
        WebSocket ws;
        ASSERT_TRUE(stallsOnAPeerThatNeverReads(ws, recorder, *peer));
        ws.close();
        EXPECT_EQ(recorder.kinds(), "open close");
        EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
        recorder.pumpFrames(3);  // frames go on, and nothing more comes
        EXPECT_EQ(recorder.kinds(), "open close");
    }
    EXPECT_TRUE(eventually([] { return WsClosingWorkers::count() == 0; }));
}

// The end of the program does not wait for such a connection: what is still closing when
// the wait runs out is dropped, and every worker is joined.
TEST(WebSocketRawPeer, TheWaitAtExitDropsWhatIsStillClosing) {
    auto peer = startRawPeer("deaf");
    ASSERT_TRUE(peer->ok());
    {
        WebSocketRecorder recorder;
        WebSocket ws;
        ASSERT_TRUE(stallsOnAPeerThatNeverReads(ws, recorder, *peer));
    }  // the socket goes; its connection is still sending
    EXPECT_EQ(WsClosingWorkers::count(), 1u);
    WsClosingWorkers::finish(std::chrono::milliseconds(0));
    EXPECT_EQ(WsClosingWorkers::count(), 0u);
}

// `count` sockets to the peer, each with a recorder of its own.
struct OpenSockets {
    OpenSockets(const PeerProcess& peer, int count) {
        for (int i = 0; i < count; ++i) {
            recorders.push_back(std::make_unique<WebSocketRecorder>());
            sockets.push_back(std::make_unique<WebSocket>());
            sockets.back()->init(*recorders.back(), rawUrl(peer));
        }
    }
    ::testing::AssertionResult allOpen() {
        for (auto& recorder : recorders) {
            if (!recorder->pumpUntil([&] { return recorder->count("open") + recorder->count("close") > 0; }))
                return ::testing::AssertionFailure() << "neither open nor closed";
            if (recorder->kinds() != "open") return ::testing::AssertionFailure() << recorder->kinds();
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<std::unique_ptr<WebSocketRecorder>> recorders;
    std::vector<std::unique_ptr<WebSocket>> sockets;  // destroyed before their recorders
};

// More sockets close at once than may wait for their peer's answer, against a peer that
// never answers a close frame. No more than the limit ever wait at once (the ones closing
// longest stop waiting), whether the socket is kept or goes with its close, and the peer
// still gets every message whole and every close frame (1000). Lifting the wait from the
// rest ends every connection without the close time. One peer reads everything; the other
// sends every frame back and pauses before it reads on, so that it reads far slower than
// the client writes: when a connection stops waiting, much of what it sent is still on
// its way, and the echo keeps coming. It must go on reading until the peer has it all (a
// socket closed with input unread resets the connection, and the reset drops the rest).
TEST(WebSocketRawPeer, ClosingPastTheLimitStopsTheOldestAndLosesNothing) {
    constexpr size_t kLimit = 3;
    constexpr int kSockets = 10;
    struct Limit {
        Limit() { WsClosingWorkers::setMaxClosing(kLimit); }
        ~Limit() { WsClosingWorkers::setMaxClosing(WsClosingWorkers::kMaxClosing); }
    } limit;
    struct PeerCase {
        std::string script;
        int messages;  // on each socket
        size_t bytes;  // each
    };
    const PeerCase cases[] = {
        {"noanswer", 1, 5000},
        {"echo:1", 8, 16 * 1024},  // 128 KB a socket, as much coming back, a millisecond a frame
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.script);
        auto peer = startRawPeer(c.script);
        ASSERT_TRUE(peer->ok());
        OpenSockets open(*peer, kSockets);
        ASSERT_TRUE(open.allOpen());
        std::vector<std::unique_ptr<WebSocket>>& sockets = open.sockets;
        const std::string message(c.bytes, 'm');
        size_t mostWaiting = 0;
        for (int i = 0; i < kSockets; ++i) {
            for (int m = 0; m < c.messages; ++m) sockets[i]->send(message);
            sockets[i]->close();
            if (i % 2 == 0) sockets[i].reset();  // a socket that goes with its close
            mostWaiting = std::max(mostWaiting, WsClosingWorkers::count());
        }
        EXPECT_LE(mostWaiting, kLimit);
        WsClosingWorkers::setMaxClosing(0);
        EXPECT_EQ(WsClosingWorkers::count(), 0u);
        // Each message goes in frames of kSendChunkSize bytes; the last one tells it whole.
        const size_t chunk = WebSocket::kSendChunkSize;
        const std::string lastFrame = "FRAME 0 1 1 " + std::to_string(c.bytes % chunk ? c.bytes % chunk : chunk);
        int lastFrames = 0, closes = 0, ends = 0;
        while (ends < kSockets) {
            const std::string line = peer->readLine();
            if (line.empty()) break;
            lastFrames += line == lastFrame ? 1 : 0;
            closes += line == "CLOSE 1000" ? 1 : 0;
            ends += line == "EOF" ? 1 : 0;
        }
        EXPECT_EQ(ends, kSockets);
        EXPECT_EQ(lastFrames, kSockets * c.messages);
        EXPECT_EQ(closes, kSockets);
        EXPECT_TRUE(eventually([] { return WsClosingWorkers::count() == 0; }));
        WsClosingWorkers::setMaxClosing(kLimit);
    }
}

// Threads of this process.
long threadCount() {
    long threads = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, "Threads:", 8) == 0) threads = std::strtol(line + 8, nullptr, 10);
        }
        std::fclose(file);
    }
    return threads;
}

// Network sockets this process holds.
int socketCount() {
    int sockets = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            char target[64] = {};
            const std::string path = std::string("/proc/self/fd/") + entry->d_name;
            if (::readlink(path.c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
                ++sockets;
        }
        ::closedir(dir);
    }
    return sockets;
}

// Peers that read slowly: each sends every frame back and pauses 5 ms before it reads on,
// so that what a socket sent before its close takes it seconds, longer than a closing
// connection once had in all. One socket still waits for its peer's answer, the others
// stopped waiting past the limit and linger. A peer that keeps reading gets every message
// whole and the close frame (1000). A peer that stops reading altogether after a number of
// frames gets each of those, and then its connections are dropped by the stall limit,
// without anything more from it: threads and sockets go back to what they were.
TEST(WebSocketRawPeer, ASlowPeerGetsEverythingAndOneThatStopsReadingIsDropped) {
    constexpr size_t kLimit = 1;
    constexpr int kSockets = 3;
    constexpr int kMessages = 100;           // 16 KB each: 800 frames, 4 s of pauses a socket
    constexpr size_t kBytes = 16 * 1024;
    struct Limit {
        Limit() { WsClosingWorkers::setMaxClosing(kLimit); }
        ~Limit() { WsClosingWorkers::setMaxClosing(WsClosingWorkers::kMaxClosing); }
    } limit;
    // Short, to keep the test short; far beyond a pause of the slow peer all the same, even
    // on a loaded machine where the peer's process waits seconds for a core.
    ShortStallLimit stallLimit(std::chrono::seconds(8));
    struct PeerCase {
        std::string script;
        int stopsAfter;  // frames each connection reads; 0: all of them
    };
    const PeerCase cases[] = {{"echo:5", 0}, {"echo:5:600", 600}};
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.script);
        auto peer = startRawPeer(c.script);
        ASSERT_TRUE(peer->ok());
        const long threadsBefore = threadCount();
        const int socketsBefore = socketCount();
        {
            OpenSockets open(*peer, kSockets);
            ASSERT_TRUE(open.allOpen());
            const std::string message(kBytes, 'm');
            for (auto& socket : open.sockets) {
                for (int m = 0; m < kMessages; ++m) socket->send(message);
                socket->close();
            }
        }
        const std::string lastFrame = "FRAME 0 1 1 " + std::to_string(WebSocket::kSendChunkSize);
        int dataFrames = 0, lastFrames = 0, closes = 0, ends = 0, stopped = 0;
        while (ends + stopped < kSockets) {
            const std::string line = peer->readLine();
            if (line.empty()) break;
            dataFrames += line.rfind("FRAME 1 ", 0) == 0 || line.rfind("FRAME 0 ", 0) == 0 ? 1 : 0;
            lastFrames += line == lastFrame ? 1 : 0;
            closes += line == "CLOSE 1000" ? 1 : 0;
            ends += line == "EOF" ? 1 : 0;
            stopped += line == "STOPPED" ? 1 : 0;
        }
        if (c.stopsAfter == 0) {
            EXPECT_EQ(ends, kSockets);
            EXPECT_EQ(lastFrames, kSockets * kMessages);
            EXPECT_EQ(closes, kSockets);
        } else {
            EXPECT_EQ(stopped, kSockets);
            EXPECT_EQ(dataFrames, kSockets * c.stopsAfter);
            EXPECT_EQ(closes, 0);
        }
        EXPECT_TRUE(eventually([] { return WsClosingWorkers::count() == 0 && WsLingeringSockets::count() == 0; }));
        EXPECT_TRUE(eventually([&] { return threadCount() == threadsBefore && socketCount() == socketsBefore; }))
            << threadCount() << " threads, " << socketCount() << " sockets";
    }
}

// A connection that has stopped waiting keeps its socket only until the stall limit: a
// peer whose system takes everything, and that then neither answers nor ends the
// connection (nor reads any more), holds no socket past it.
TEST(WebSocketRawPeer, APeerThatNeverEndsTheConnectionHoldsItUntilTheStallLimitOnly) {
    struct NoWaiting {
        NoWaiting() { WsClosingWorkers::setMaxClosing(0); }
        ~NoWaiting() { WsClosingWorkers::setMaxClosing(WsClosingWorkers::kMaxClosing); }
    } noWaiting;
    ShortStallLimit stallLimit;
    OpenRawSocket s("accept,silent");
    ASSERT_TRUE(s.waitOpen());
    s.ws.send("bye");
    s.ws.close();
    EXPECT_EQ(lineWith(*s.peer, "FRAME 1"), "FRAME 1 1 1 3");
    EXPECT_EQ(lineWith(*s.peer, "CLOSE"), "CLOSE 1000");
    EXPECT_TRUE(eventually([] { return WsLingeringSockets::count() == 1; }));  // gone only at the stall limit
    EXPECT_TRUE(eventually([] { return WsLingeringSockets::count() == 0; }));
    EXPECT_EQ(WsClosingWorkers::count(), 0u);
}

TEST(WebSocketRawPeer, ReceivesTextAndBinary) {
    // The server's close comes last: the messages before it are all there are.
    OpenRawSocket s("accept,text:5,binary:7,text:70000,text:0,close");
    ASSERT_TRUE(s.waitOpen());
    ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
    EXPECT_EQ(s.recorder.kinds(), "open message message message message close");
    const auto m = s.recorder.messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].bytes, "abcde");
    EXPECT_FALSE(m[0].binary);
    EXPECT_TRUE(m[0].terminated);
    EXPECT_EQ(m[1].bytes, "abcdefg");
    EXPECT_TRUE(m[1].binary);
    EXPECT_EQ(m[2].bytes.size(), 70000u);
    EXPECT_TRUE(m[2].terminated);
    EXPECT_EQ(m[3].bytes, "");  // an empty message is a message
    EXPECT_FALSE(m[3].binary);
    EXPECT_TRUE(m[3].terminated);
}

TEST(WebSocketRawPeer, DeliversOneMessagePerFrame) {
    OpenRawSocket s("accept,three,ping,fragments,text:1");
    // No frame runs until the peer has the pong to its ping, which the worker answers after
    // it has read and queued the three messages before it: they all wait together.
    ASSERT_EQ(lineWith(*s.peer, "FRAME 10"), "FRAME 10 1 1 4");
    ASSERT_TRUE(s.waitOpen());
    ASSERT_TRUE(s.recorder.pumpUntil([&] { return s.recorder.messages().size() >= 5; }));
    const auto m = s.recorder.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].bytes, "one");
    EXPECT_EQ(m[1].bytes, "two");
    EXPECT_EQ(m[2].bytes, "three");
    EXPECT_EQ(m[3].bytes, "abcdef");  // two fragments, one message
    EXPECT_EQ(m[4].bytes, "a");
    // Events waiting together reach the delegate one a frame, on consecutive frames.
    EXPECT_EQ(s.recorder.events[0].frame, 1);  // the open
    EXPECT_EQ(m[0].frame, 2);
    EXPECT_EQ(m[1].frame, 3);
    EXPECT_EQ(m[2].frame, 4);
}

TEST(WebSocketRawPeer, CloseOnOpenSocketCallsOnCloseOnce) {
    OpenRawSocket s("accept");
    ASSERT_TRUE(s.waitOpen());
    s.ws.close();
    EXPECT_EQ(s.recorder.kinds(), "open close");
    EXPECT_EQ(s.ws.getReadyState(), WebSocket::CLOSED);
    s.ws.close();
    s.recorder.pumpFrames(3);
    EXPECT_EQ(s.recorder.kinds(), "open close");
}

TEST(WebSocketRawPeer, ServerCloseGivesOneOnClose) {
    OpenRawSocket s("accept,close");
    ASSERT_TRUE(s.waitClosed());
    s.recorder.pumpFrames(3);
    EXPECT_EQ(s.recorder.kinds(), "open close");
    EXPECT_EQ(s.ws.getReadyState(), WebSocket::CLOSED);
    s.ws.send("late");  // dropped
}

// The peer ended the connection while its events still wait for frames (none has run):
// close() reports the close itself, once, and nothing follows.
TEST(WebSocketRawPeer, CloseAfterThePeerEndedReportsTheCloseOnce) {
    OpenRawSocket s("accept,close");
    ASSERT_EQ(lineWith(*s.peer, "EOF"), "EOF");
    s.ws.close();
    EXPECT_EQ(s.recorder.kinds(), "close");
    EXPECT_EQ(s.recorder.stateAt("close"), WebSocket::CLOSED);
    s.recorder.pumpFrames(3);
    EXPECT_EQ(s.recorder.kinds(), "close");
}

// A connection that fails: one onError while the socket is closing, then one onClose once
// it is closed, and it stays closed. A port nobody listens on, and a name that cannot be
// looked up (which fails inside the connect call, both calling back with the error and
// returning no connection: still one onError).
TEST(WebSocketRawPeer, AFailedConnectionErrsThenClosesOnceInStateClosed) {
    const ClosedPort closed;
    ASSERT_GT(closed.port, 0);
    for (const std::string& url : {"ws://127.0.0.1:" + std::to_string(closed.port) + "/", std::string("ws://:1/")}) {
        SCOPED_TRACE(url);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, url);
        ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.count("close") > 0; }));
        recorder.pumpFrames(3);
        EXPECT_EQ(recorder.kinds(), "error close");
        EXPECT_EQ(recorder.errorCode, WebSocket::CONNECTION_FAILURE);
        EXPECT_EQ(recorder.stateAt("error"), WebSocket::CLOSING);
        EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
        EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
        ws.close();  // closed already: nothing more
        EXPECT_EQ(recorder.kinds(), "error close");
    }
}

// close() on a failed connection before its onClose came: onClose at once, inside close,
// in state CLOSED, and never again (the queued one is not delivered).
TEST(WebSocketRawPeer, CloseInsideOnErrorClosesOnce) {
    // A refused upgrade whose peer keeps the connection until the client ends it.
    auto peer = startRawPeer("badaccept");
    ASSERT_TRUE(peer->ok());
    WebSocketRecorder recorder;
    recorder.closeOnError = true;
    WebSocket ws;
    ws.init(recorder, rawUrl(*peer));
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.count("error") > 0; }));
    EXPECT_EQ(recorder.kinds(), "error close");
    EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
    // The worker drops the connection on its way out and queues its close right after: the
    // frames after the peer has seen the end are the ones that would deliver it.
    ASSERT_EQ(lineWith(*peer, "EOF"), "EOF");
    recorder.pumpFrames(3);
    EXPECT_EQ(recorder.kinds(), "error close");
    EXPECT_EQ(ws.getReadyState(), WebSocket::CLOSED);
}

TEST(WebSocketRawPeer, DestructorCallsNoDelegate) {
    // The scripts' socket is its own delegate: by the time the base destructor runs the
    // delegate part is gone, so any call would land on a destroyed object.
    struct SelfDelegate : WebSocket, WebSocketRecorder {};
    for (const char* script : {"accept", "silent"}) {
        SCOPED_TRACE(script);
        auto peer = startRawPeer(script);
        int calls = 0;
        {
            auto* self = new SelfDelegate();
            self->init(*self, rawUrl(*peer));
            if (std::string(script) == "accept") {
                ASSERT_TRUE(self->pumpUntil([&] { return self->count("open") > 0; }));
            }
            calls = static_cast<int>(self->events.size());
            delete self;
        }
        // The socket's end stopped its worker: frames now would run anything it left behind.
        WebSocketRecorder driver;
        driver.pumpFrames(3);
        EXPECT_LE(calls, 1);
    }
}

TEST(WebSocketRawPeer, DelegateMayDestroyTheSocketInsideACall) {
    struct Owner : WebSocketRecorder {
        void onMessage(WebSocket* ws, const WebSocket::Data& data) override {
            WebSocketRecorder::onMessage(ws, data);
            delete ws;
        }
    };
    auto peer = startRawPeer("accept,three");
    Owner owner;
    auto* ws = new WebSocket();
    ws->init(owner, rawUrl(*peer));
    ASSERT_TRUE(owner.pumpUntil([&] { return owner.count("message") > 0; }));
    owner.pumpFrames(3);
    EXPECT_EQ(owner.kinds(), "open message");
}

// Hostile peers: each ends in onError and/or onClose, each at most once, never a hang.
TEST(WebSocketRawPeer, HostilePeersEndTheConnection) {
    struct HostileCase {
        const char* script;
        bool expectError;
    };
    const HostileCase cases[] = {
        {"not101", true},
        {"hugeheader", true},
        {"accept,reserved", false},
        {"accept,huge", true},
        {"accept,closemidfrag", false},
        {"accept,reset", false},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.script);
        auto peer = startRawPeer(c.script);
        ASSERT_TRUE(peer->ok());
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, rawUrl(*peer));
        EXPECT_TRUE(recorder.pumpUntil([&] { return recorder.count("close") > 0; })) << recorder.kinds();
        recorder.pumpFrames(3);
        EXPECT_LE(recorder.count("error"), 1);
        EXPECT_EQ(recorder.count("close"), 1);
        if (c.expectError) {
            EXPECT_EQ(recorder.count("error"), 1) << recorder.kinds();
        }
        for (const auto& m : recorder.messages()) EXPECT_LE(m.bytes.size(), WebSocket::kDefaultMaxMessageSize);
        EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
    }
}

// A client fails the connection on a frame it must refuse: close code 1002 goes to the
// peer, the delegate hears onError then onClose, and the frame is not delivered.
TEST(WebSocketRawPeer, FramesAClientMustRefuseFailTheConnection) {
    for (const char* script : {"accept,masked", "accept,reserved", "accept,rsv", "accept,continuation",
                               "accept,longping", "accept,fragmentedping"}) {
        SCOPED_TRACE(script);
        OpenRawSocket s(script);
        ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
        ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
        s.recorder.pumpFrames(3);
        EXPECT_EQ(s.recorder.kinds(), "open error close");
        EXPECT_EQ(s.recorder.errorCode, WebSocket::CONNECTION_FAILURE);
        EXPECT_EQ(s.recorder.stateAt("close"), WebSocket::CLOSED);
        EXPECT_EQ(lineWith(*s.peer, "CLOSE"), "CLOSE 1002");
    }
}

// A ping is answered with a pong of the same payload; the server's close is answered with
// its code and ends the connection with one onClose.
TEST(WebSocketRawPeer, PingsArePongedAndTheServersCloseIsAnswered) {
    OpenRawSocket s("accept,ping,text:3,close");
    ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds();
    s.recorder.pumpFrames(3);
    EXPECT_EQ(s.recorder.kinds(), "open message close");
    EXPECT_EQ(lineWith(*s.peer, "FRAME 10"), "FRAME 10 1 1 4");
    EXPECT_EQ(lineWith(*s.peer, "CLOSE"), "CLOSE 1000");
}

// Replies that are no upgrade to this request: an error, then a close.
TEST(WebSocketRawPeer, BadUpgradeRepliesAreRefused) {
    for (const char* script : {"badaccept", "noupgrade", "otherprotocol", "extension"}) {
        SCOPED_TRACE(script);
        auto peer = startRawPeer(script);
        ASSERT_TRUE(peer->ok());
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.init(recorder, rawUrl(*peer));
        ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.count("close") > 0; })) << recorder.kinds();
        recorder.pumpFrames(3);
        EXPECT_EQ(recorder.kinds(), "error close");
        EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
    }
}

// A peer that sends faster than the frames take its messages: the queue stops at its limits,
// the connection fails, the error comes on the next frame ahead of the dropped backlog and
// the close after it, and a new connection works.
TEST(WebSocketFlood, TheReceiveQueueIsBoundedAndTheGameCanReconnect) {
    struct FloodCase {
        const char* script;
        size_t maxMessages;
        size_t maxBytes;
        bool expectError;
    };
    const FloodCase cases[] = {
        {"accept,flood:100000", WebSocket::kDefaultMaxQueuedMessages, WebSocket::kDefaultMaxQueuedBytes, true},
        {"accept,flood:2000", 50, WebSocket::kDefaultMaxQueuedBytes, true},
        {"accept,flood:2000", WebSocket::kDefaultMaxQueuedMessages, 20000, true},
        {"accept,flood:2000", WebSocket::kDefaultMaxQueuedMessages, WebSocket::kDefaultMaxQueuedBytes, false},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " against " + std::to_string(c.maxMessages) + " messages, " +
                     std::to_string(c.maxBytes) + " bytes");
        const PeakMemory memory;
        WebSocket::setReceiveQueueLimits(c.maxMessages, c.maxBytes);
        OpenRawSocket s(c.script);
        WebSocket::setReceiveQueueLimits(WebSocket::kDefaultMaxQueuedMessages, WebSocket::kDefaultMaxQueuedBytes);
        ASSERT_TRUE(s.waitOpen()) << s.recorder.kinds();
        if (c.expectError) {
            // No frame takes a message while the flood comes in (a game in a long frame), so
            // the queue only fills: its limits decide, not how fast either side runs. The
            // peer reports the close code the client fails the connection with.
            ASSERT_EQ(lineWith(*s.peer, "CLOSE"), "CLOSE 1008");
            ASSERT_TRUE(s.waitClosed()) << s.recorder.kinds().substr(0, 200);
            // (Cut short: a failure would list thousands of messages.)
            EXPECT_EQ(s.recorder.kinds().substr(0, 200), "open error close");
            EXPECT_EQ(s.recorder.stateAt("close"), WebSocket::CLOSED);
            s.recorder.pumpFrames(3);
            EXPECT_EQ(s.recorder.kinds().substr(0, 200), "open error close");
        } else {
            ASSERT_TRUE(s.recorder.pumpUntil([&] { return s.recorder.count("message") + s.recorder.count("close") >= 2000; }));
            EXPECT_EQ(s.recorder.count("message"), 2000) << s.recorder.kinds().substr(0, 200);
            EXPECT_EQ(s.recorder.count("error"), 0);
            for (const auto& m : s.recorder.messages()) ASSERT_EQ(m.bytes.size(), 1000u);
            s.ws.close();
        }
        EXPECT_LT(memory.riseBytes(), 64 * PeakMemory::kMiB);
    }

    OpenRawSocket again("accept,text:5");
    ASSERT_TRUE(again.waitOpen()) << again.recorder.kinds();
    ASSERT_TRUE(again.recorder.pumpUntil([&] { return again.recorder.count("message") > 0; }));
    EXPECT_EQ(again.recorder.messages()[0].bytes, "abcde");
}

}  // namespace
