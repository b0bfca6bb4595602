// The connection pumps and the net loop against the local game server.
#include "GameServer.h"

#include "classes/net/src/net.h"
#include "support/ClosedPort.h"
#include "support/Patience.h"
#include "stage/foundation/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using stage::test::ClosedPort;
using stage::test::GameServer;

namespace {

struct Event {
    std::string who;
    int code;
    int proto;
    std::string body;
};

struct Recorder {
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    int count(const std::string& who) const {
        int n = 0;
        for (const auto& e : events) n += e.who == who;
        return n;
    }
};

struct Tag {
    Recorder* rec;
    std::string who;
};

void packCb(conn_pack* p, int code, void* ud) {
    Tag* tag = static_cast<Tag*>(ud);
    Event e{tag->who, code, p ? p->proto : 0,
            p ? std::string(static_cast<const char*>(p->data), static_cast<size_t>(p->len)) : std::string()};
    tag->rec->events.push_back(e);
    if (tag->rec->onEvent) tag->rec->onEvent(e);
}

struct DialResult {
    bool called = false;
    conn* c = nullptr;
    int code = 0;
    std::function<void()> then;
};

void dialCb(conn* c, int code, void* ud) {
    DialResult* r = static_cast<DialResult*>(ud);
    r->called = true;
    r->c = c;
    r->code = code;
    if (r->then) r->then();
}

// Runs passes until pred holds; false only after a hang (kPatience).
bool pumpUntil(net_obj* net, const std::function<bool()>& pred) {
    auto end = std::chrono::steady_clock::now() + stage::test::kPatience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        net_loop_once(net);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

conn_msg msg(int proto, const std::string& body, const char* prefix = nullptr) {
    return conn_msg{static_cast<int>(body.size()), proto, body.data(), prefix};
}

void command(conn* c, const std::string& text, const char* prefix = nullptr) {
    // The message is copied at once, so a temporary is fine.
    std::string body = text;
    conn_msg m = msg(9000, body, prefix);
    ASSERT_EQ(conn_send_notify(c, &m), 0);
}

int g_destroyed = 0;
void countDestroy(conn*, void*) { ++g_destroyed; }

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        net = net_create();
        ASSERT_NE(net, nullptr);
        g_destroyed = 0;
    }
    void TearDown() override {
        if (net) net_destroy(net);
        net_set_clock(nullptr);
    }

    conn* dial(int port = 0) {
        DialResult* r = new DialResult;
        dials.emplace_back(r);
        EXPECT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(port ? port : server.port()), dialCb, r), 0);
        EXPECT_TRUE(pumpUntil(net, [&] { return r->called; }));
        EXPECT_EQ(r->code, 0);
        if (r->c) conn_set_destroy_hook(r->c, countDestroy, nullptr);
        return r->c;
    }

    // A command that must reach the server before what is queued next (requests go out
    // before notifies within a pass).
    void commandFirst(conn* c, const std::string& text) {
        command(c, text);
        ASSERT_TRUE(pumpUntil(net, [&] { return queue_num(c->notify_q) == 0; }));
    }

    void request(conn* c, int proto, const std::string& body, Tag* tag, const char* prefix = nullptr) {
        conn_msg m = msg(proto, body, prefix);
        ASSERT_EQ(conn_send_req(c, &m, packCb, tag), 0);
    }

    GameServer server;
    net_obj* net = nullptr;
    Recorder rec;
    std::vector<std::unique_ptr<DialResult>> dials;
    std::deque<Tag> tags;
    Tag* tag(const char* who) {
        tags.push_back(Tag{&rec, who});
        return &tags.back();
    }
};

TEST_F(NetTest, RepliesGoToTheirRequestsAndPushesToTheNotifyFunction) {
    conn* c = dial();
    ASSERT_NE(c, nullptr);
    Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& n = *tag("notify"); Tag& d = *tag("d");
    ASSERT_EQ(conn_reg_notifycb(c, packCb, &n), 0);
    // In a pass the requests go out before the notifies.
    command(c, "push 42 pushed");
    request(c, 1001, "first", &a);
    request(c, 1001, "second", &b);
    request(c, 7, "", &d);  // empty body: an 8-byte packet
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.events.size() == 4; }));
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_EQ(rec.events[0].body, "first");
    EXPECT_EQ(rec.events[0].proto, 1001);
    EXPECT_EQ(rec.events[1].who, "b");
    EXPECT_EQ(rec.events[1].body, "second");
    EXPECT_EQ(rec.events[2].who, "d");
    EXPECT_EQ(rec.events[2].body, "");
    EXPECT_EQ(rec.events[3].who, "notify");
    EXPECT_EQ(rec.events[3].proto, 42);
    EXPECT_EQ(rec.events[3].body, "pushed");
    EXPECT_EQ(queue_num(c->wait_q), 0);
    // Nothing more arrives for them: the server answers in order, so the reply to a later
    // request comes after anything it still had to say.
    Tag& last = *tag("last");
    request(c, 8, "after", &last);
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.count("last") == 1; }));
    ASSERT_EQ(rec.events.size(), 5u);
    EXPECT_EQ(rec.events[4].who, "last");
}

TEST_F(NetTest, OnlyTheOldestAwaitingRequestIsMatched) {
    conn* c = dial();
    Tag& a = *tag("a");
    Tag& n = *tag("notify");
    Tag& b = *tag("b");
    commandFirst(c, "silent");
    request(c, 1, "never answered", &a);
    // Without a notify function other numbers are dropped; a push with the oldest
    // request's number is taken as its reply.
    command(c, "push 2 other");
    command(c, "push 3 dropped");
    command(c, "push 1 unasked");
    ASSERT_TRUE(pumpUntil(net, [&] { return !rec.events.empty(); }));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_EQ(rec.events[0].body, "unasked");
    // A younger request with the number does not take a packet while an older one waits.
    ASSERT_EQ(conn_reg_notifycb(c, packCb, &n), 0);
    request(c, 4, "old", &a);
    request(c, 5, "young", &b);
    ASSERT_TRUE(pumpUntil(net, [&] { return queue_num(c->wait_q) == 2; }));
    command(c, "push 5 for the younger");
    command(c, "push 4 for the older");
    command(c, "push 5 now the younger");
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.events.size() == 4; }));
    EXPECT_EQ(rec.events[1].who, "notify");
    EXPECT_EQ(rec.events[1].body, "for the younger");
    EXPECT_EQ(rec.events[2].who, "a");
    EXPECT_EQ(rec.events[3].who, "b");
    EXPECT_EQ(rec.events[3].body, "now the younger");
}

TEST(NetPrefix, PrefixGoesFirstAndRepliesMatchTheHeaderBehindIt) {
    GameServer server("GATE");
    ASSERT_TRUE(server.ok());
    net_obj* net = net_create();
    DialResult r;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &r), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return r.called; }));
    ASSERT_NE(r.c, nullptr);
    Recorder rec;
    Tag a{&rec, "a"}, n{&rec, "notify"};
    conn_reg_notifycb(r.c, packCb, &n);
    std::string body = "payload";
    conn_msg m = msg(300, body, "GATE");
    ASSERT_EQ(conn_send_req(r.c, &m, packCb, &a), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_EQ(rec.events[0].proto, 300);
    EXPECT_EQ(rec.events[0].body, "payload");
    net_destroy(net);
}

TEST_F(NetTest, SplitAndCoalescedPacketsAreDeliveredWhole) {
    conn* c = dial();
    Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& x = *tag("x");
    std::string big(3000, 'q');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    commandFirst(c, "bytewise");
    request(c, 11, big.substr(0, 300), &a);
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.events.size() == 1; }));
    EXPECT_EQ(rec.events[0].body, big.substr(0, 300));

    DialResult r2;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &r2), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return r2.called; }));
    conn* c2 = r2.c;
    commandFirst(c2, "coalesce 3");
    request(c2, 21, big, &b);
    request(c2, 22, "two", &x);
    request(c2, 23, "three", &x);
    size_t before = rec.events.size();
    size_t seenInOnePass = 0;
    ASSERT_TRUE(pumpUntil(net, [&] {
        if (rec.events.size() > before && !seenInOnePass) seenInOnePass = rec.events.size() - before;
        return rec.events.size() == before + 3;
    }));
    // The three arrived in one write and came out in the same pass, in stream order.
    EXPECT_EQ(seenInOnePass, 3u);
    EXPECT_EQ(rec.events[before].body, big);
    EXPECT_EQ(rec.events[before + 1].body, "two");
    EXPECT_EQ(rec.events[before + 2].body, "three");
}

// A header announcing more than the ring can hold: the connection closes, every awaiting
// request fails with -12, the notify function hears it once, and the net reaps it.
TEST_F(NetTest, OversizedHeaderClosesTheConnection) {
    for (const char* len : {"4294967295", "4294967288", "524281"}) {
        SCOPED_TRACE(len);
        rec.events.clear();
        g_destroyed = 0;
        conn* c = dial();
        Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& n = *tag("notify");
        conn_reg_notifycb(c, packCb, &n);
        commandFirst(c, "silent");
        request(c, 1, "x", &a);
        request(c, 2, "y", &b);
        command(c, std::string("oversized ") + len);
        ASSERT_TRUE(pumpUntil(net, [&] { return g_destroyed == 1; }));
        ASSERT_EQ(rec.events.size(), 3u);
        EXPECT_EQ(rec.events[0].who, "a");
        EXPECT_EQ(rec.events[0].code, NET_ERR_RING_FULL);
        EXPECT_EQ(rec.events[1].who, "b");
        EXPECT_EQ(rec.events[1].code, NET_ERR_RING_FULL);
        EXPECT_EQ(rec.events[2].who, "notify");
        EXPECT_EQ(rec.events[2].code, NET_ERR_RING_FULL);
        EXPECT_EQ(net->conn_num, 0);
    }
}

// The largest packet the ring can hold still goes through.
TEST_F(NetTest, PacketFillingTheWholeRingIsDelivered) {
    conn* c = dial();
    Tag& a = *tag("a");
    std::string body(CONN_RING_SIZE - 8, 'z');
    request(c, 5, body, &a);
    ASSERT_TRUE(pumpUntil(net, [&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events[0].code, 0);
    EXPECT_EQ(rec.events[0].body.size(), body.size());
}

TEST_F(NetTest, PeerClosingFailsAwaitingRequestsAndTellsTheNotifyFunctionOnce) {
    for (const char* how : {"close", "close-mid"}) {
        SCOPED_TRACE(how);
        rec.events.clear();
        g_destroyed = 0;
        conn* c = dial();
        Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& n = *tag("notify");
        conn_reg_notifycb(c, packCb, &n);
        commandFirst(c, "silent");
        request(c, 1, "x", &a);
        request(c, 1, "y", &b);
        command(c, how);
        ASSERT_TRUE(pumpUntil(net, [&] { return g_destroyed == 1; }));
        ASSERT_EQ(rec.events.size(), 3u);
        EXPECT_EQ(rec.events[0].who, "a");
        EXPECT_EQ(rec.events[1].who, "b");
        EXPECT_EQ(rec.events[2].who, "notify");
        for (const auto& e : rec.events) EXPECT_EQ(e.code, NET_ERR_PEER_CLOSED);
    }
}

TEST_F(NetTest, ReceiveErrorFailsAwaitingRequestsAndTellsTheNotifyFunctionOnce) {
    conn* c = dial();
    Tag& a = *tag("a");
    Tag& n = *tag("notify");
    conn_reg_notifycb(c, packCb, &n);
    commandFirst(c, "silent");
    request(c, 1, "x", &a);
    command(c, "reset");
    ASSERT_TRUE(pumpUntil(net, [&] { return g_destroyed == 1; }));
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_EQ(rec.events[0].code, ECONNRESET);
    EXPECT_EQ(rec.events[1].who, "notify");
    EXPECT_EQ(rec.events[1].code, ECONNRESET);
}

TEST_F(NetTest, PeerClosingWithNothingAwaitingOnlyTellsTheNotifyFunction) {
    conn* c = dial();
    Tag& n = *tag("notify");
    conn_reg_notifycb(c, packCb, &n);
    command(c, "close");
    ASSERT_TRUE(pumpUntil(net, [&] { return g_destroyed == 1; }));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].code, NET_ERR_PEER_CLOSED);
}

// Writing to a peer that reset the connection fails with a code (no SIGPIPE), closes the
// connection and is reported.
TEST_F(NetTest, SendToAResetPeerIsReported) {
    conn* c = dial();
    Tag& a = *tag("a"); Tag& n = *tag("notify");
    conn_reg_notifycb(c, packCb, &n);
    commandFirst(c, "silent");
    request(c, 1, "x", &a);
    command(c, "reset");
    // Write without the loop: a loop pass also reads, and on a loaded machine the reset can
    // arrive between its write and its read, which would close and free the connection here.
    auto end = std::chrono::steady_clock::now() + stage::test::kPatience;
    while (queue_num(c->notify_q) != 0 || queue_num(c->req_q) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        conn_send(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Wait for the reset to arrive without reading it.
    pollfd pfd{c->fd, POLLIN, 0};
    ASSERT_GT(poll(&pfd, 1, stage::test::kPatienceMs), 0);
    // Collect the pending reset so that the next write meets a broken pipe, which would
    // raise SIGPIPE without MSG_NOSIGNAL.
    int pending = 0;
    socklen_t plen = sizeof pending;
    getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &pending, &plen);
    EXPECT_EQ(pending, ECONNRESET);
    std::string body(100, 'n');
    conn_msg m = msg(5001, body);
    ASSERT_EQ(conn_send_notify(c, &m), 0);
    ASSERT_EQ(conn_send_notify(c, &m), 0);
    net_loop_once(net);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_GT(rec.events[0].code, 0);
    EXPECT_EQ(rec.events[1].who, "notify");
    EXPECT_EQ(rec.events[1].code, rec.events[0].code);
    EXPECT_EQ(rec.events[0].code, EPIPE);
    ASSERT_TRUE(pumpUntil(net, [&] { return g_destroyed == 1; }));
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(NetTest, ClosingReportsMinusTenAtTheNextPass) {
    conn* c = dial();
    Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& n = *tag("notify"); Tag& q = *tag("queued");
    conn_reg_notifycb(c, packCb, &n);
    commandFirst(c, "silent");
    request(c, 1, "x", &a);
    request(c, 2, "y", &b);
    ASSERT_TRUE(pumpUntil(net, [&] { return queue_num(c->wait_q) == 2 && queue_num(c->notify_q) == 0; }));
    command(c, "push 1 never read");
    request(c, 3, "z", &q);
    EXPECT_EQ(conn_close(c), 0);
    EXPECT_EQ(conn_close(c), -1);
    EXPECT_EQ(conn_close(nullptr), 0);
    net_loop_once(net);
    ASSERT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.events[0].who, "queued");
    EXPECT_EQ(rec.events[1].who, "notify");
    EXPECT_EQ(rec.events[2].who, "a");
    EXPECT_EQ(rec.events[3].who, "b");
    for (const auto& e : rec.events) EXPECT_EQ(e.code, NET_ERR_CLOSED);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(net->conn_num, 0);
}

// A write that would block leaves the task where it is with its count; a notify written
// in part is finished before any request, so that no packet cuts into another.
TEST_F(NetTest, PartlyWrittenNotifyIsFinishedBeforeRequests) {
    conn* c = dial();
    conn* other = dial();
    Tag& a = *tag("a");
    Tag& n = *tag("notify");
    conn_reg_notifycb(c, packCb, &n);
    int small = 4096;
    setsockopt(c->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    // The server stops reading this connection until told on the other one, so the
    // socket's buffers take only a small part of the notify however the passes are timed.
    commandFirst(c, "hold-read");
    std::string big(4 << 20, 'b');
    conn_msg m = msg(5001, big);
    ASSERT_EQ(conn_send_notify(c, &m), 0);
    net_loop_once(net);
    task* t = static_cast<task*>(queue_front(c->notify_q));
    ASSERT_NE(t, nullptr) << "the whole notify went out at once";
    EXPECT_GT(t->sent, 0);
    request(c, 77, "after", &a);
    net_loop_once(net);
    EXPECT_EQ(queue_num(c->req_q), 1);  // waits behind the notify
    command(other, "release");
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.count("a") == 1; }));
    command(c, "count");
    ASSERT_TRUE(pumpUntil(net, [&] { return rec.count("notify") == 1; }));
    EXPECT_EQ(rec.events.back().body, "1 1");
}

TEST_F(NetTest, ReapingKeepsTheTableDense) {
    conn* c0 = dial();
    conn* c1 = dial();
    conn* c2 = dial();
    ASSERT_EQ(net->conn_num, 3);
    EXPECT_EQ(c2->index, 2);
    conn_close(c0);
    conn_close(c2);
    net_loop_once(net);
    ASSERT_EQ(net->conn_num, 1);
    EXPECT_EQ(net->conns[0], c1);
    EXPECT_EQ(c1->index, 0);
    EXPECT_EQ(net->conns[1], nullptr);
}

TEST_F(NetTest, LoopCannotBeReenteredFromACallback) {
    conn* c = dial();
    Tag& a = *tag("a");
    int inner = 0;
    rec.onEvent = [&](const Event&) { inner = net_loop_once(net); };
    request(c, 9, "r", &a);
    ASSERT_TRUE(pumpUntil(net, [&] { return !rec.events.empty(); }));
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(net_loop_once(nullptr), -1);
}

TEST_F(NetTest, DestroyFromACallbackFinishesThePassThenReportsPendingRequests) {
    conn* c = dial();
    conn* other = dial();
    Tag& a = *tag("a"); Tag& b = *tag("b"); Tag& n = *tag("notify");
    conn_reg_notifycb(other, packCb, &n);
    commandFirst(other, "silent");
    request(other, 1, "pending", &b);
    ASSERT_TRUE(pumpUntil(net, [&] { return queue_num(other->wait_q) == 1; }));
    int fdOther = other->fd;
    net_obj* n0 = net;
    net = nullptr;  // freed by the pass
    rec.onEvent = [&](const Event& e) {
        if (e.who == "a") {
            net_destroy(n0);
            // Its sockets close at once.
            EXPECT_EQ(other->fd, -1);
            EXPECT_EQ(fcntl(fdOther, F_GETFD), -1);
        }
    };
    request(c, 9, "r", &a);
    ASSERT_TRUE(pumpUntil(n0, [&] { return !rec.events.empty(); }));
    EXPECT_EQ(g_destroyed, 2);
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0].who, "a");
    EXPECT_EQ(rec.events[1].who, "notify");
    EXPECT_EQ(rec.events[1].code, NET_ERR_CLOSED);
    EXPECT_EQ(rec.events[2].who, "b");
    EXPECT_EQ(rec.events[2].code, NET_ERR_CLOSED);
}

// --- dialling ---------------------------------------------------------------

// A TCP socket bound to a port of 127.0.0.1 of the system's choice; `address` receives it.
int bindLoopback(sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    return fd;
}

// A listener whose backlog is full, so that a further connect stays in progress.
struct FullListener {
    int fd = -1;
    std::vector<int> fillers;
    int port = 0;
    FullListener() {
        sockaddr_in a;
        fd = bindLoopback(a);
        listen(fd, 0);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(f);
        }
        // A connection waiting to be accepted fills a backlog of 0: from then on every new
        // connection attempt is left unanswered.
        pollfd waiting{fd, POLLIN, 0};
        full = poll(&waiting, 1, stage::test::kPatienceMs) > 0;
    }
    bool full = false;
    ~FullListener() {
        for (int f : fillers) close(f);
        close(fd);
    }
};

long g_now = 1000;
long fakeClock() { return g_now; }

TEST_F(NetTest, RefusedDialIsReportedWithTheSystemCode) {
    ClosedPort closed;
    DialResult r;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(closed.port), dialCb, &r), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return r.called; }));
    EXPECT_EQ(r.c, nullptr);
    EXPECT_EQ(r.code, ECONNREFUSED);
    EXPECT_EQ(net->dial_num, 0);
}

TEST_F(NetTest, UnresolvableHostIsReportedAtALaterPass) {
    DialResult r;
    testing::internal::CaptureStdout();
    int rc = net_dialtcp4(net, "", 80, dialCb, &r);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("stage: get host by name failed.\n"), std::string::npos) << out;
    net_loop_once(net);
    EXPECT_FALSE(r.called);
    net_loop_once(net);
    EXPECT_TRUE(r.called);
    EXPECT_GT(r.code, 0);
}

TEST_F(NetTest, DialStillInProgressAfterFifteenSecondsTimesOut) {
    FullListener full;
    ASSERT_TRUE(full.full);
    net_set_clock(fakeClock);
    g_now = 1000;
    DialResult r;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(full.port), dialCb, &r), 0);
    net_loop_once(net);
    g_now = 1014;
    net_loop_once(net);
    // The engine's clock, which a headless run's frames follow, is not the net's: an hour
    // of it changes nothing.
    stage::Clock::setSource([](stage::ClockTime& now) {
        now.seconds = 1000 + 3600;
        now.microseconds = 0;
        return true;
    });
    net_loop_once(net);
    net_loop_once(net);
    stage::Clock::setSource(nullptr);
    ASSERT_FALSE(r.called) << "the connect completed; the backlog did not hold it";
    g_now = 1015;
    net_loop_once(net);  // notices
    EXPECT_FALSE(r.called);
    net_loop_once(net);  // reports
    EXPECT_TRUE(r.called);
    EXPECT_EQ(r.code, NET_ERR_DIAL_TIMEOUT);
}

TEST_F(NetTest, DialLimits) {
    ClosedPort closed;
    const int port = closed.port;
    std::vector<DialResult> rs(NET_MAX_DIAL + 1);
    for (int i = 0; i < NET_MAX_DIAL; ++i)
        EXPECT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(port), dialCb, &rs[i]), 0);
    EXPECT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(port), dialCb, &rs[NET_MAX_DIAL]), -1);
    EXPECT_EQ(net_dialtcp4(net, "127.0.0.1", 1, nullptr, nullptr), -1);
    ASSERT_TRUE(pumpUntil(net, [&] { return net->dial_num == 0; }));
    for (int i = 0; i < NET_MAX_DIAL; ++i) EXPECT_TRUE(rs[i].called);
    EXPECT_FALSE(rs[NET_MAX_DIAL].called);
}

// Two dials completing while only one place is left: the second is refused, reported
// and its socket closed.
TEST_F(NetTest, DialCompletingIntoAFullTableIsRefused) {
    for (int i = 0; i < NET_MAX_CONN - 1; ++i) ASSERT_NE(dial(), nullptr);
    DialResult a, b;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &a), 0);
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &b), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return a.called && b.called; }));
    int ok = (a.code == 0) + (b.code == 0);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(a.code == NET_ERR_REFUSED || b.code == NET_ERR_REFUSED);
    EXPECT_EQ(net->conn_num, NET_MAX_CONN);
    EXPECT_EQ(net->dial_num, 0);
}

TEST_F(NetTest, DialsPendingAtDestructionFailWithMinusTen) {
    FullListener full;
    ASSERT_TRUE(full.full);
    DialResult slow, fresh, connected;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(full.port), dialCb, &slow), 0);
    net_loop_once(net);
    ASSERT_FALSE(slow.called);
    int slowFd = net->dials[0].fd;
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &fresh), 0);
    net_destroy(net);
    net = nullptr;
    EXPECT_TRUE(slow.called);
    EXPECT_EQ(slow.code, NET_ERR_CLOSED);
    EXPECT_TRUE(fresh.called);
    EXPECT_EQ(fresh.code, NET_ERR_CLOSED);
    EXPECT_EQ(fcntl(slowFd, F_GETFD), -1);
}

TEST_F(NetTest, SuccessfulDialIsPumpedInTheSamePass) {
    DialResult r;
    Tag& a = *tag("a");
    r.then = [&] {
        EXPECT_EQ(r.c->index, net->conn_num - 1);
        std::string body = "early";
        conn_msg m = msg(55, body);
        conn_send_req(r.c, &m, packCb, &a);
    };
    ASSERT_EQ(net_dialtcp4(net, "127.0.0.1", static_cast<unsigned short>(server.port()), dialCb, &r), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return r.called; }));
    // Sent in the pass that connected.
    EXPECT_EQ(queue_num(r.c->req_q), 0);
    ASSERT_TRUE(pumpUntil(net, [&] { return !rec.events.empty(); }));
    EXPECT_EQ(rec.events[0].body, "early");
}

TEST(Conn, RefusesBadMessages) {
    conn* c = conn_create();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fd, -1);
    EXPECT_EQ(c->index, -1);
    conn_msg neg{-1, 1, "x", nullptr};
    EXPECT_EQ(conn_send_req(c, &neg, packCb, nullptr), -1);
    EXPECT_EQ(conn_send_notify(c, &neg), -1);
    conn_msg ok{1, 1, "x", nullptr};
    EXPECT_EQ(conn_send_req(c, &ok, nullptr, nullptr), -1);
    EXPECT_EQ(conn_send_req(c, nullptr, packCb, nullptr), -1);
    EXPECT_EQ(conn_reg_notifycb(c, nullptr, nullptr), -1);
    EXPECT_EQ(conn_send_notify(c, &ok), 0);  // freed with the connection, unreported
    conn_destroy(c);
    conn_destroy(nullptr);
}

// Functions that queue again at every failure of a closed connection: what they queue
// waits for the next pump instead of keeping this one going.
TEST(Conn, WhatAFunctionQueuesWaitsForTheNextPump) {
    conn* c = conn_create();  // never connected: everything fails with -10
    ASSERT_NE(c, nullptr);
    Recorder rec;
    Tag r{&rec, "request"};
    Tag n{&rec, "notify"};
    std::string body = "again";
    conn_msg m = msg(1, body);
    rec.onEvent = [&](const Event& e) {
        EXPECT_EQ(e.code, NET_ERR_CLOSED);
        if (e.who == "request") {
            conn_send_req(c, &m, packCb, &r);
        } else {
            conn_send_notify(c, &m);
            conn_reg_notifycb(c, packCb, &n);
        }
    };
    ASSERT_EQ(conn_send_req(c, &m, packCb, &r), 0);
    ASSERT_EQ(conn_send_notify(c, &m), 0);
    ASSERT_EQ(conn_reg_notifycb(c, packCb, &n), 0);
    for (int pump = 1; pump <= 3; ++pump) {
        conn_send(c);
        EXPECT_EQ(rec.count("request"), pump);
        EXPECT_EQ(rec.count("notify"), pump);
        EXPECT_EQ(queue_num(c->req_q), 1);
        EXPECT_EQ(queue_num(c->notify_q), 1);
    }
    conn_destroy(c);
}

}  // namespace
