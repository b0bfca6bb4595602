// Passport requests to the tests' fake passport on 127.0.0.1.
//
// BM_PassportSequentialRequests: 100 one-tap requests one after the other, each from
// startLoad to its delegate call, the virtual clock moved only by the polls. Counters:
// "real_ms_per_request" (target 10 or less, the fake server's own time included) and
// "main_cpu_ms_per_request" (the main thread's CPU time; target 1 or less).
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/LoadData.h"
#include "BenchPassport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace stage::account;
using namespace stage::account::bench;

struct CountingPassportDelegate : LoadDataDelegate {
    int calls = 0;
    void finishLoadDataWithType(int64_t, const stage::BridgeValue*) override { ++calls; }
};

void BM_PassportSequentialRequests(benchmark::State& state) {
    BenchPassport passport("k");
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
