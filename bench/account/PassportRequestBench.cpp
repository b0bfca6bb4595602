// Passport requests to the tests' fake passport on 127.0.0.1.
//
// BM_PassportSequentialRequests: 100 one-tap requests one after the other, each from
// startLoad to its delegate call, the virtual clock moved only by the polls. Counters:
// "real_ms_per_request" (target 10 or less, the fake server's own time included) and
// "main_cpu_ms_per_request" (the main thread's CPU time; target 1 or less).
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/LoadData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace stage::account;

// The fake passport, stopped when its input closes.
class BenchPassport {
public:
    BenchPassport() {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl("/usr/bin/python3", "python3", STAGE_BENCH_FAKE_PASSPORT, "--key", "k", "--lifetime", "300",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        char line[64] = {0};
        size_t used = 0;
        while (used + 1 < sizeof line && ::read(stdout_, line + used, 1) == 1 && line[used] != '\n') ++used;
        if (std::sscanf(line, "PORT %d", &port_) != 1) port_ = 0;
        // Request lines are drained so the server never blocks on its output.
        drain_ = std::thread([fd = stdout_]() {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {}
        });
    }
    ~BenchPassport() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (drain_.joinable()) drain_.join();
        if (stdout_ >= 0) ::close(stdout_);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
    std::thread drain_;
};

struct CountingPassportDelegate : LoadDataDelegate {
    int calls = 0;
    void finishLoadDataWithType(int64_t, const stage::BridgeValue*) override { ++calls; }
};

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_PassportSequentialRequests(benchmark::State& state) {
    BenchPassport passport;
    if (passport.port() == 0) {
        state.SkipWithError("the fake passport did not start");
        return;
    }
    MainLoop::main().reset();
    MainLoop::main().setVirtualTime(true);
    SaveLoginInfo::shareInstance()->setAppId("1001");
    SaveLoginInfo::shareInstance()->setAppKey("k");
    LoadData::setBaseUrl("http://127.0.0.1:" + std::to_string(passport.port()) + "/json/");
    constexpr int kRequests = 100;
    double real = 0, cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        for (int i = 0; i < kRequests; ++i) {
            auto delegate = std::make_shared<CountingPassportDelegate>();
            auto request = LoadData::create(0, std::nullopt);
            request->setDelegate(delegate);
            request->startLoad(nullptr, std::nullopt);
            while (delegate->calls == 0) {
                if (request->mFinish()) {
                    MainLoop::main().advance(0.2);  // the next poll reports
                } else if (MainLoop::main().pendingCount() > 0) {
                    MainLoop::main().runPending();
                }
                // The host's frame stands in for this wait; a shorter one measures the
                // bench's own wake-ups rather than the request.
                if (!request->mFinish() && delegate->calls == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += threadCpuSeconds() - cpuStart;
    }
    const double requests = static_cast<double>(state.iterations()) * kRequests;
    state.counters["real_ms_per_request"] = real * 1000 / requests;
    state.counters["main_cpu_ms_per_request"] = cpu * 1000 / requests;
    MainLoop::main().reset();
    SaveLoginInfo::shareInstance()->reset();
}
BENCHMARK(BM_PassportSequentialRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
