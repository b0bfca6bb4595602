// Script sockets opened and closed in batches against a peer that reads everything and never
// answers a close frame: 3,000 cycles, 50 sockets a batch. Each batch opens its sockets,
// waits for them to open, sends one text on each and closes it; the script drops the sockets
// and the collector takes them when it will. Reports the most threads the process had at
// once, how far its resident memory rose above the start, the time, and what the peer got:
// every text and every close frame (1000) should arrive. Alone:
//   build/rel/bench/bench_network --benchmark_filter=CloseCycles
//
// Closing past the cap: 200 script sockets each send 8 texts of 16 KB and close in the same
// frame, against a peer that never answers a close frame and only reads (/0), or sends
// every frame back before it reads the next (/1, so it reads slower than the client
// writes), and pauses a millisecond after each too (/2), or 5 ms after each (/3, a peer that
// needs seconds to read it all). Reports what the peer got (every text and every close
// frame should arrive, however slowly the peer reads) and when the last came,
// how the connections ended, and the threads: with the sockets open (a worker each) and
// at the most once they are closed:
//   build/rel/bench/bench_network --benchmark_filter=ClosePastTheCap
#include "support/PeakMemory.h"
#include "support/PeerProcess.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using CloseClock = std::chrono::steady_clock;

constexpr int kCycles = 3000;
constexpr int kBatch = 50;

const char* const kScript = R"(
closeBench = { sockets = {}, opened = 0, closed = 0 }
-- Until the batch is closed, a close is a connection that failed.
function closeBench.open(url, n)
    closeBench.sockets, closeBench.opened, closeBench.closed = {}, 0, 0
    for i = 1, n do
        local ws = st.WebSocket:create(url)
        ws:registerScriptHandler(function() closeBench.opened = closeBench.opened + 1 end, 0)
        ws:registerScriptHandler(function() closeBench.closed = closeBench.closed + 1 end, 2)
        closeBench.sockets[i] = ws
    end
end
function closeBench.sendAndClose()
    for i, ws in ipairs(closeBench.sockets) do
        ws:sendString("message " .. i)
        ws:close()
    end
    closeBench.sockets = {}
end
function closeBench.sendBulkAndClose(count, size)
    local text = string.rep("x", size)
    for _, ws in ipairs(closeBench.sockets) do
        for _ = 1, count do ws:sendString(text) end
        ws:close()
    end
    closeBench.sockets = {}
end
)";

// A number field of /proc/self/status ("Threads:", "VmRSS:" in KiB).
long statusField(const char* field) {
    long value = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, field, length) == 0) {
                value = std::strtol(line + length, nullptr, 10);
                break;
            }
        }
        std::fclose(file);
    }
    return value;
}

long threadCount() { return statusField("Threads:"); }

double scriptNumber(lua_State* L, const char* field) {
    lua_getglobal(L, "closeBench");
    lua_getfield(L, -1, field);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return value;
}

// What the peer has reported so far.
struct PeerCounts {
    void take(stage::test::PeerProcess& peer) {
        for (std::string line = peer.readLine(0); !line.empty(); line = peer.readLine(0)) {
            texts += line.rfind("FRAME 1 ", 0) == 0 ? 1 : 0;
            // The last frame of a data message: FIN set, a text, binary or continuation.
            lastFrames += line.rfind("FRAME 0 1 ", 0) == 0 || line.rfind("FRAME 1 1 ", 0) == 0 ||
                                  line.rfind("FRAME 2 1 ", 0) == 0
                              ? 1
                              : 0;
            normalCloses += line == "CLOSE 1000" ? 1 : 0;
            otherCloses += line.rfind("CLOSE ", 0) == 0 && line != "CLOSE 1000" ? 1 : 0;
            ends += line == "EOF" ? 1 : 0;
        }
    }
    int texts = 0, lastFrames = 0, normalCloses = 0, otherCloses = 0, ends = 0;
};

// The script engine running the bench's script, the peer's reports, and the frames that
// drive both.
struct CloseBenchFrames {
    explicit CloseBenchFrames(stage::test::PeerProcess& peer)
        : peer(peer),
          engine(stage::LuaEngine::getInstance()),
          scheduler(stage::Director::getInstance()->getScheduler()) {
        stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        engine->executeString(kScript);
    }
    // Opens `sockets` sockets to the peer and runs frames until each has opened or failed;
    // false when that takes more than 30 s.
    bool openAll(int sockets) {
        const std::string open =
            "closeBench.open('ws://127.0.0.1:" + std::to_string(peer.port()) + "/', " + std::to_string(sockets) + ")";
        engine->executeString(open.c_str());
        const auto deadline = CloseClock::now() + std::chrono::seconds(30);
        while (scriptNumber(L, "opened") + scriptNumber(L, "closed") < sockets) {
            if (CloseClock::now() > deadline) return false;
            frame();
        }
        return true;
    }
    void frame() {
        scheduler->update(1.0f / 60.0f);
        got.take(peer);
        mostThreads = std::max(mostThreads, threadCount());
    }

    stage::test::PeerProcess& peer;
    stage::LuaEngine* engine;
    stage::Scheduler* scheduler;
    lua_State* L = nullptr;
    PeerCounts got;
    long mostThreads = 0;
};

void BM_WebSocketCloseCycles(benchmark::State& state) {
    stage::test::PeerProcess peer(std::string(STAGE_BENCH_PEERS_DIR) + "/ws_raw_peer.py",
                                  {"--lifetime=600", "--script=noanswer"});
    if (!peer.ok()) {
        state.SkipWithError("no raw peer");
        return;
    }
    CloseBenchFrames run(peer);
    stage::LuaEngine* engine = run.engine;
    lua_State* L = run.L;
    const PeerCounts& got = run.got;
    long& mostThreads = run.mostThreads;
    double seconds = 0, drainSeconds = 0;
    bool stalled = false;
    int failed = 0;  // connections that never opened
    auto frame = [&] { run.frame(); };
    const long startThreads = threadCount();
    const long startKiB = statusField("VmRSS:");
    stage::test::PeakMemory memory;
    for (auto _ : state) {
        const auto start = CloseClock::now();
        for (int done = 0; done < kCycles && !stalled; done += kBatch) {
            stalled = !run.openAll(kBatch);
            failed += static_cast<int>(scriptNumber(L, "closed"));
            engine->executeString("closeBench.sendAndClose()");
            frame();
        }
        seconds = std::chrono::duration<double>(CloseClock::now() - start).count();
        // The last connections may still be closing; the peer reports each end.
        const auto deadline = CloseClock::now() + std::chrono::seconds(30);
        while (got.ends < kCycles && CloseClock::now() < deadline) frame();
        drainSeconds = std::chrono::duration<double>(CloseClock::now() - start).count() - seconds;
    }
    engine->executeString("collectgarbage('collect')");
    frame();
    const double endRiseMiB = static_cast<double>(statusField("VmRSS:") - startKiB) / 1024;
    const double riseMiB = static_cast<double>(memory.riseBytes()) / stage::test::PeakMemory::kMiB;
    state.counters["peak_threads"] = static_cast<double>(mostThreads);
    state.counters["peak_rss_rise_MiB"] = riseMiB;
    state.counters["texts"] = got.texts;
    state.counters["closes_1000"] = got.normalCloses;
    std::printf("%d open/close cycles in batches of %d%s: %.2f s (+%.2f s for the last to end); %d failed to "
                "open; threads %ld at the start, %ld at the peak; resident memory rose %.1f MiB at the peak, "
                "%.1f MiB at the end; the peer got %d texts, %d closes 1000, %d other closes, %d ends\n",
                kCycles, kBatch, stalled ? " (stalled: a batch did not open)" : "", seconds, drainSeconds, failed,
                startThreads, mostThreads, riseMiB, endRiseMiB, got.texts, got.normalCloses, got.otherCloses, got.ends);
}
BENCHMARK(BM_WebSocketCloseCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WebSocketClosePastTheCap(benchmark::State& state) {
    constexpr int kSockets = 200;
    constexpr int kMessages = 8;
    constexpr int kMessageBytes = 16 * 1024;
    // The peer only reads (0), sends each frame back before it reads the next (1), and
    // pauses a millisecond after each too (2), or 5 ms (3).
    const char* const scripts[] = {"noanswer", "echo", "echo:1", "echo:5"};
    const char* const peers[] = {"only reads", "echoes", "echoes, a millisecond a frame", "echoes, 5 ms a frame"};
    const auto kind = static_cast<size_t>(state.range(0));
    stage::test::PeerProcess peer(std::string(STAGE_BENCH_PEERS_DIR) + "/ws_raw_peer.py",
                                  {"--lifetime=600", std::string("--script=") + scripts[kind]});
    if (!peer.ok()) {
        state.SkipWithError("no raw peer");
        return;
    }
    CloseBenchFrames run(peer);
    stage::LuaEngine* engine = run.engine;
    lua_State* L = run.L;
    const PeerCounts& got = run.got;
    long& mostThreads = run.mostThreads;
    const std::string sendAndClose = "closeBench.sendBulkAndClose(" + std::to_string(kMessages) + ", " +
                                     std::to_string(kMessageBytes) + ")";
    auto frame = [&] { run.frame(); };
    const long startThreads = threadCount();
    long openThreads = 0;
    double seconds = 0, deliveredSeconds = 0;
    int failed = 0;
    for (auto _ : state) {
        run.openAll(kSockets);
        failed = kSockets - static_cast<int>(scriptNumber(L, "opened"));
        openThreads = threadCount();  // a worker for each socket
        mostThreads = 0;
        const auto start = CloseClock::now();
        engine->executeString(sendAndClose.c_str());
        const auto deadline = start + std::chrono::seconds(30);
        int delivered = 0;
        while (got.ends < kSockets && CloseClock::now() < deadline) {
            frame();
            if (got.lastFrames + got.normalCloses != delivered) {
                delivered = got.lastFrames + got.normalCloses;
                deliveredSeconds = std::chrono::duration<double>(CloseClock::now() - start).count();
            }
        }
        seconds = std::chrono::duration<double>(CloseClock::now() - start).count();
    }
    engine->executeString("collectgarbage('collect')");
    frame();
    state.counters["peak_threads"] = static_cast<double>(mostThreads);
    state.counters["messages"] = got.lastFrames;
    state.counters["closes_1000"] = got.normalCloses;
    std::printf("%d sockets closed in one frame after %d texts of %d bytes each, against a peer that %s: %d "
                "failed to open; the peer got %d of %d messages, %d of %d closes 1000, %d other "
                "closes (the last after %.2f s), %d ends in %.2f s; threads %ld at the start, %ld with the sockets open, %ld at the peak "
                "once they are closed\n",
                kSockets, kMessages, kMessageBytes, peers[kind], failed, got.lastFrames, kSockets * kMessages, got.normalCloses,
                kSockets, got.otherCloses, deliveredSeconds, got.ends, seconds, startThreads, openThreads, mostThreads);
}
BENCHMARK(BM_WebSocketClosePastTheCap)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
