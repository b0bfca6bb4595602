// The developer console under load, on a headless director whose running scene has 50
// nodes. Throughput: pipelined commands a client sends and reads back (answered on the
// console thread and on the main thread). Floods: a client that sends 100,000 scenegraph
// lines and never reads; its longest frame, the growth of the resident memory, and whether
// the console cut it off. The floods report their figures as counters of one iteration.
#include "stage/scene/Console.h"
#include "stage/scene/Node.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/HeadlessDirector.h"
#include "support/LoopbackListener.h"

namespace {

using namespace stage;
using test::listenOnLoopback;
using SteadyClock = std::chrono::steady_clock;

const std::string kPrompt("> \0", 3);

Director* benchDirector() {
    static Director* d = [] {
        Director* made = bench::headlessDirector("console-bench", 480, 320);
        if (made)
            for (int i = 1; i < 50; ++i)
                made->getRunningScene()->addChild(Node::create());
        return made;
    }();
    return d;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 5000);
    return fd;
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One frame; its wall time in milliseconds.
double timedFrame(Director* d) {
    const auto start = SteadyClock::now();
    bench::advanceClock();
    d->mainLoop();
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

struct ConsoleUnderTest {
    ConsoleUnderTest() {
        console = new Console();
        const int fd = listenOnLoopback(&port);
        console->listenOnFileDescriptor(fd);
    }
    ~ConsoleUnderTest() { console->release(); }
    Console* console = nullptr;
    int port = 0;
};

// `count` lines sent at once and read back until their prompts have come, with frames
// running meanwhile (one pass: a new connection each run).
void pipelined(benchmark::State& state, const std::string& line) {
    Director* d = benchDirector();
    if (!d) {
        state.SkipWithError("no headless GL");
        return;
    }
    ConsoleUnderTest under;
    const int client = connectTo(under.port);
    const int count = static_cast<int>(state.range(0));
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += line;
    char buffer[65536];
    for (auto _ : state) {
        size_t sent = 0;
        int prompts = 0;
        std::string tail;
        while (prompts < count + 1) {  // the connection's first prompt too (one pass only)
            if (sent < lines.size()) {
                const ssize_t n = ::send(client, lines.data() + sent, lines.size() - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += static_cast<size_t>(n);
            }
            bench::advanceClock();
            d->mainLoop();
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            tail.append(buffer, static_cast<size_t>(n));
            for (size_t at = tail.find(kPrompt); at != std::string::npos; at = tail.find(kPrompt))
                ++prompts, tail.erase(0, at + kPrompt.size());
            if (tail.size() > 2)
                tail.erase(0, tail.size() - 2);
        }
    }
    ::close(client);
    state.SetItemsProcessed(count);
}

void BM_ConsoleVersionPipelined(benchmark::State& state) { pipelined(state, "version\n"); }
void BM_ConsoleScenegraphPipelined(benchmark::State& state) { pipelined(state, "scenegraph\n"); }
BENCHMARK(BM_ConsoleVersionPipelined)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleScenegraphPipelined)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100,000 scenegraph lines from a client that never reads, the director running or paused
// while they are sent (paused: and for a second after, while the console reads them); once
// sent (or refused: the console stopped reading), frames run on (resumed) until the
// console cuts the client off, 60 s at most. The console drops a client whose replies wait
// unsent for 2 s (its stall limit here). Run each flood in a process of its own
// (--benchmark_filter), or the memory one left behind serves the next.
void flood(benchmark::State& state, bool paused) {
    Director* d = benchDirector();
    if (!d) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state) {
        ConsoleUnderTest under;
        under.console->setStallLimit(std::chrono::milliseconds(2000));
        const int client = connectTo(under.port);
        std::string lines;
        for (int i = 0; i < 100000; ++i)
            lines += "scenegraph\n";
        const double rssBefore = residentMegabytes();
        if (paused) {
            d->pause();
            timedFrame(d);
        }
        size_t sent = 0;
        double longest = 0, longestPaused = 0;
        bool cut = false;
        const auto start = SteadyClock::now();
        auto since = [&start] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
        // Sending: until every line is in, or nothing went in for 2 s.
        auto lastProgress = SteadyClock::now();
        while (sent < lines.size() && !cut && SteadyClock::now() - lastProgress < std::chrono::seconds(2)) {
            const ssize_t n = ::send(client, lines.data() + sent, lines.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                lastProgress = SteadyClock::now();
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                cut = true;
            }
            const double ms = timedFrame(d);
            (paused ? longestPaused : longest) = std::max(paused ? longestPaused : longest, ms);
            ::usleep(paused ? 0 : 1000);
        }
        if (paused) {
            // The console reads what the socket holds meanwhile, as far as it will.
            for (int i = 0; i < 60; ++i) {
                longestPaused = std::max(longestPaused, timedFrame(d));
                ::usleep(16000);
            }
        }
        const double rssAfterSending = residentMegabytes();
        if (paused)
            d->resume();
        while (!cut && since() < 60) {
            longest = std::max(longest, timedFrame(d));
            pollfd p{client, POLLRDHUP, 0};
            cut = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLRDHUP));
            ::usleep(1000);
        }
        ::close(client);
        state.counters["lines_sent"] = static_cast<double>(sent / 11);
        state.counters["longest_frame_ms"] = longest;
        if (paused)
            state.counters["longest_paused_frame_ms"] = longestPaused;
        state.counters["rss_growth_mb"] = rssAfterSending - rssBefore;
        state.counters["cut_off"] = cut ? 1 : 0;
        state.counters["seconds"] = since();
    }
}

void BM_ConsoleFloodRunning(benchmark::State& state) { flood(state, false); }
void BM_ConsoleFloodPaused(benchmark::State& state) { flood(state, true); }
BENCHMARK(BM_ConsoleFloodRunning)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleFloodPaused)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
