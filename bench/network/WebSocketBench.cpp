// The WebSocket client against the local echo server, with the same exchanges made by a
// Python client as the baseline: the round trip of a 32-byte text (send to onMessage on
// the main thread, frames driven by the scheduler) and the time for 10,000 texts of 2 KB.
// Against the raw peer: a 4 MiB message in one frame and in 64-byte fragments, from the
// request to onMessage.
#include "support/PeerProcess.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/network/WebSocket.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"
#include "stage/scripting/lua-bindings/manual/LuaWebSocket.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using stage::network::WebSocket;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoundTrips = 1000;
constexpr int kThroughputMessages = 10000;

std::string peerPath(const char* name) {
    return std::string(STAGE_BENCH_PEERS_DIR) + "/" + name;
}

// The waits poll these fields, which the callbacks set while frames run. An error sets closed just
// as a close does, so a failed connection ends a wait at once instead of running out its deadline.
struct Counter : WebSocket::Delegate {
    void onOpen(WebSocket*) override { open = true; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        // The count is never reset: a caller notes it before sending and waits for it to pass that
        // value.
        ++messages;
        lastLength = data.len;
    }
    void onClose(WebSocket*) override { closed = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { closed = true; }
    bool open = false;
    bool closed = false;
    long messages = 0;
    ssize_t lastLength = 0;
};

// Runs scheduler frames back to back until `done` or 30 s.
template <class F>
bool frameUntil(F done) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        // The deadline is checked between frames, so one long update can overrun it. False means
        // time ran out, while true may also mean that a predicate accepted a closed socket, so
        // callers that care test the counter afterwards.
        if (Clock::now() > deadline) return false;
        // The step is a nominal 1/60 s however little real time has passed, as the loop doesn't
        // sleep between frames.
        stage::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    return true;
}

// The Python client's figures: its "RESULT" line, split into numbers.
std::vector<double> baseline(const std::string& mode, int port, int count) {
    const std::string command = "/usr/bin/python3 " + peerPath("ws_bench_client.py") + " " + mode + " ws://127.0.0.1:" +
                                std::to_string(port) + "/ " + std::to_string(count);
    std::vector<double> values;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed launch gives an empty list, as does output without a RESULT line. Callers check the
    // number of values before they print a ratio.
    if (!pipe) return values;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; other output of the client is skipped.
        if (s.rfind("RESULT ", 0) != 0) continue;
        size_t pos = 7;
        while (pos < s.size()) {
            size_t used = 0;
            try {
                // stod skips leading blanks and counts them in `used`, so pos lands just behind
                // each number. With "RESULT 85.2 140.0" and a newline, pos goes from 7 to 11 to
                // 17.
                values.push_back(std::stod(s.substr(pos), &used));
            } catch (...) {
                // The newline left after the last number makes stod throw, which is the normal way
                // out of this loop; the values read so far are kept.
                break;
            }
            pos += used;
        }
    }
    pclose(pipe);
    return values;
}

// A connected client with its own server for one benchmark. The constructor returns once the
// socket has opened, failed or timed out, so users must test counter.open first. Members are
// destroyed in reverse order: the socket goes before the counter it reports to, and the server
// goes last.
struct EchoSession {
    EchoSession() : server(peerPath("ws_echo_server.py"), {"--lifetime=300"}) {
        // Without a server, init is never called and open stays false, which the benchmarks report
        // as a skip.
        if (!server.ok()) return;
        ws.init(counter, "ws://127.0.0.1:" + std::to_string(server.port()) + "/");
        frameUntil([&] { return counter.open || counter.closed; });
    }
    ~EchoSession() { ws.close(); }
    stage::test::PeerProcess server;
    Counter counter;
    WebSocket ws;
};

void BM_WebSocketRoundTrip(benchmark::State& state) {
    EchoSession session;
    if (!session.counter.open) {
        state.SkipWithError("no echo server");
        return;
    }
    std::vector<double> micros;
    const std::string message(32, 'x');
    for (auto _ : state) {
        // Only the samples of the latest iteration are kept.
        micros.clear();
        for (int i = 0; i < kRoundTrips; ++i) {
            const long before = session.counter.messages;
            const auto start = Clock::now();
            session.ws.send(message);
            // A closed socket also ends the wait, so a lost connection doesn't cost the full 30 s
            // for each remaining message.
            if (!frameUntil([&] { return session.counter.messages > before || session.counter.closed; })) break;
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    // Both figures are read by position, so the samples must be in order. With 1,000 of them the
    // median is at index 500 and p99 at index 990.
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    const auto base = baseline("roundtrip", session.server.port(), kRoundTrips);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    // The round trip mode yields two numbers, median then p99; with any other count the baseline
    // is left out.
    if (base.size() == 2) {
        state.counters["baseline_median_us"] = base[0];
        std::printf("round trip: median %.1f us, p99 %.1f us; baseline median %.1f us, p99 %.1f us; ratio=%.2f\n",
                    median, p99, base[0], base[1], median / base[0]);
    }
}
// A single iteration is enough, since the body repeats the exchange itself and reports figures
// from its own clock.
BENCHMARK(BM_WebSocketRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WebSocketThroughput(benchmark::State& state) {
    EchoSession session;
    if (!session.counter.open) {
        state.SkipWithError("no echo server");
        return;
    }
    const std::string message(2048, 'y');
    double seconds = 0;
    for (auto _ : state) {
        const long before = session.counter.messages;
        const auto start = Clock::now();
        // The whole batch is handed over before any frame runs here; the echoes are counted in the
        // wait that follows, so the time covers both.
        for (int i = 0; i < kThroughputMessages; ++i) session.ws.send(message);
        frameUntil([&] { return session.counter.messages >= before + kThroughputMessages || session.counter.closed; });
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const auto base = baseline("throughput", session.server.port(), kThroughputMessages);
    state.counters["seconds"] = seconds;
    if (base.size() == 1) {
        state.counters["baseline_seconds"] = base[0];
        std::printf("throughput of %d x 2 KB: %.3f s; baseline %.3f s; ratio=%.2f\n", kThroughputMessages, seconds,
                    base[0], seconds / base[0]);
    }
}
BENCHMARK(BM_WebSocketThroughput)->Iterations(1)->Unit(benchmark::kMillisecond);

// Milliseconds from asking the raw peer for a 4 MiB message (cut into frames of
// `fragment` bytes, 0 for one frame) to its arrival as one message; the median of several.
// Negative when the messages did not arrive whole.
double largeMessageMs(size_t fragment, bool binary) {
    constexpr size_t kSize = 4u << 20;
    constexpr int kMessages = 9;
    // For 64-byte text fragments the script reads "accept,onmessage:4194304:64:text".
    stage::test::PeerProcess peer(peerPath("ws_raw_peer.py"),
                                  {"--lifetime=300", "--script=accept,onmessage:" + std::to_string(kSize) + ":" +
                                                         std::to_string(fragment) + (binary ? ":binary" : ":text")});
    if (!peer.ok()) return -1;
    Counter counter;
    WebSocket ws;
    ws.init(counter, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/");
    // The wait also succeeds on a close, hence the second test of open.
    if (!frameUntil([&] { return counter.open || counter.closed; }) || !counter.open) return -1;
    std::vector<double> ms;
    for (int i = 0; i < kMessages; ++i) {
        const long before = counter.messages;
        const auto start = Clock::now();
        // Any message triggers the peer's reply, so the measured time includes this small request.
        ws.send("go");
        if (!frameUntil([&] { return counter.messages > before || counter.closed; }) || counter.closed) break;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // One message, whole: a client that delivers each frame stops here.
        if (counter.lastLength != static_cast<ssize_t>(kSize)) break;
    }
    ws.close();
    // A run cut short counts as failed: if the first message arrives in pieces, there is one
    // sample instead of nine and the result is -1.
    if (ms.size() != static_cast<size_t>(kMessages)) return -1;
    std::sort(ms.begin(), ms.end());
    // Nine samples make index 4 the exact middle.
    return ms[ms.size() / 2];
}

void BM_WebSocketFragmentedMessage(benchmark::State& state) {
    const bool binary = state.range(0) != 0;
    double whole = -1, fragmented = -1;
    for (auto _ : state) {
        whole = largeMessageMs(0, binary);
        fragmented = largeMessageMs(64, binary);
    }
    if (whole < 0) {
        state.SkipWithError("no raw peer");
        return;
    }
    state.counters["one_frame_ms"] = whole;
    // The one-frame run has already shown that peer and client work, so this failure is printed as
    // a result, not skipped as an error.
    if (fragmented < 0) {
        std::printf("4 MiB %s message: one frame %.1f ms; in 64-byte fragments it did not arrive whole\n",
                    binary ? "binary" : "text", whole);
        return;
    }
    state.counters["fragments_ms"] = fragmented;
    std::printf("4 MiB %s message: one frame %.1f ms, 64-byte fragments %.1f ms; ratio=%.2f\n",
                binary ? "binary" : "text", whole, fragmented, fragmented / whole);
}
BENCHMARK(BM_WebSocketFragmentedMessage)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One binary message of 64 KB handed to a script function as a byte table (the table
// built and the function called with it), as a script socket delivers it each frame.
void BM_ScriptBinaryMessage(benchmark::State& state) {
    stage::LuaEngine* engine = stage::LuaEngine::getInstance();
    stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    engine->executeString("received = 0 function onBinary(t) received = received + #t end");
    stage::LuaWebSocket socket;
    lua_getglobal(L, "onBinary");
    // The function on top of the stack is turned into an integer handle, which the handler
    // registry takes; the stack can then be emptied.
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_settop(L, 0);
    stage::ScriptHandlerMgr::getInstance()->addObjectHandler(&socket, handler,
                                                            stage::ScriptHandlerMgr::HandlerType::WEBSOCKET_MESSAGE);
    std::vector<char> bytes(64 * 1024);
    // The cast wraps, so the 64 KB hold all 256 byte values, repeated 256 times.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    WebSocket::Data data;
    // Data only points into the vector, which must stay alive and unresized during the calls.
    data.bytes = bytes.data();
    data.len = static_cast<ssize_t>(bytes.size());
    data.isBinary = true;
    const int messages = 200;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The callback is called directly, so no connection or scheduler frame is part of the
        // time.
        for (int i = 0; i < messages; ++i) socket.onMessage(&socket, data);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Collecting here keeps this full pass over the leftover tables out of the measured time.
    engine->executeString("collectgarbage('collect')");
    state.counters["ms_per_message"] = seconds * 1000 / messages;
    std::printf("64 KB binary message to a script byte table: %.2f ms per message\n", seconds * 1000 / messages);
}
BENCHMARK(BM_ScriptBinaryMessage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
