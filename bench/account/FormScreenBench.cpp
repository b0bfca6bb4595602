// A form screen is drawn only when something in it changes.
//
// BM_AccountVerifyCountdownRenders: the registration code screen in a full-screen window
// while its countdown runs, composited 60 times a second on the virtual clock, one second
// per iteration after the first second (the panel's first draw and the countdown's start).
// Counter "renders_per_second" (target 1.1 or less: the label changes once a second).
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/view/AccountVerify.h"
#include "stage/platform/FileUtils.h"

#include <benchmark/benchmark.h>

namespace {

using namespace stage::account;

void composite(WindowServer& server, int frames) {
    for (int i = 0; i < frames; ++i) {
        MainLoop::main().advance(1.0 / 60);
        benchmark::DoNotOptimize(server.layers(2));
    }
}

void BM_AccountVerifyCountdownRenders(benchmark::State& state) {
    MainLoop::main().reset();
    MainLoop::main().setVirtualTime(true);
    WindowServer& server = WindowServer::shared();
    server.reset();
    Environment::shared().setScreenSize(Size(667, 375));
    stage::FileUtils::getInstance()->addSearchPath(STAGE_BENCH_COMPLATFORM_DIR, true);
    auto window = Window::create(Rect(0, 0, 667, 375));
    window->addSubview(AccountVerify::create("13800000000"));
    window->makeKeyAndVisible();
    composite(server, 60);
    const uint64_t before = window->renderCount();
    double seconds = 0;
    for (auto _ : state) {
        composite(server, 60);
        seconds += 1;
    }
    state.counters["renders_per_second"] =
        seconds > 0 ? static_cast<double>(window->renderCount() - before) / seconds : 0;
    window.reset();
    server.reset();
    MainLoop::main().reset();
}
// 25 seconds fit in the 30-second countdown.
BENCHMARK(BM_AccountVerifyCountdownRenders)->Iterations(25);

}  // namespace
