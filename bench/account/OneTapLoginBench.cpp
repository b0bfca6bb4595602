// The one-tap flow through the platform entry against the fake passport on 127.0.0.1.
//
// BM_AccountOneTapFlow: a fresh install's login from `loginPlatform` to the game's login
// notification: the one-tap request, the alert, its button (the card drawn at 2 x 1334 x
// 750 pixels, written on its worker) and the login request. Counters: "main_cpu_ms" (the
// main thread's CPU time for the whole flow; target under 200 in Release) and "real_ms".
// BM_AccountStillLoginScreen: frames of the first login screen standing still after its
// opening animation; counter "renders_per_frame" (target 0).
#include "BenchPassport.h"
#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/Alert.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/LoadData.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace stage::account;
using namespace stage::account::bench;

// A scratch writable folder and a 667 x 375 screen on the virtual clock.
class OneTapScene {
public:
    OneTapScene() {
        folder_ = std::filesystem::temp_directory_path() / ("bench_account_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        stage::FileUtilsLinux::setWritableFolder(folder_.string());
        SaveData::destroyInstance();
        MainLoop::main().reset();
        MainLoop::main().setVirtualTime(true);
        WindowServer::shared().reset();
        Environment::shared().reset();
        Environment::shared().setScreenSize(Size(667, 375));
        Environment::shared().setDocumentsPath(folder_.string());
        stage::FileUtils::getInstance()->addSearchPath(STAGE_BENCH_COMPLATFORM_DIR, true);
    }
    ~OneTapScene() {
        Alert::dismissAll();
        stage::VADedAdedivuz::sharedVADedAdedivuz()->reset();
        WindowServer::shared().reset();
        MainLoop::main().reset();
        Environment::shared().reset();
        SaveData::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A fresh install, initialised against the fake passport.
    static bool start(int port) {
        stage::VADedAdedivuz* platform = stage::VADedAdedivuz::sharedVADedAdedivuz();
        platform->reset();
        SaveData::shareInstance()->setUserArray({});
        SaveData::shareInstance()->setIsLogout(false);
        stage::YJInitConfigure config;
        config.setAppId("1001");
        config.setAppKey("k");
        config.setOrientation(4);
        platform->initPlatform(config);
        return LoadData::setBaseUrl("http://127.0.0.1:" + std::to_string(port) + "/quick/");
    }

private:
    std::filesystem::path folder_;
};

// Runs the loop until `done`: due work at once, the passport's polls on the virtual clock.
template <class Done>
bool runUntil(Done done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
        MainLoop::main().runPending();
        if (done()) break;
        MainLoop::main().advance(0.05);
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

void BM_AccountOneTapFlow(benchmark::State& state) {
    BenchPassport passport("k");
    if (passport.port() == 0) {
        state.SkipWithError("the fake passport did not start");
        return;
    }
    OneTapScene scene;
    int logins = 0;
    int marker = 0;
    stage::PlatformNotificationCenter::defaultCenter().addObserver(
        &marker, stage::YJPlatformLoginNotification, [&logins](const stage::BridgeValue&) { ++logins; });
    double cpu = 0, real = 0;
    for (auto _ : state) {
        if (!OneTapScene::start(passport.port())) {
            state.SkipWithError("no base URL");
            break;
        }
        logins = 0;
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = threadCpuSeconds();
        stage::VADedAdedivuz* platform = stage::VADedAdedivuz::sharedVADedAdedivuz();
        platform->loginPlatform();
        auto screen = std::dynamic_pointer_cast<FirstLogin>(platform->mWindow()->rootViewController());
        screen->clickNewUserButton();
        if (!runUntil([]() { return !Alert::visibleAlerts().empty(); })) {
            state.SkipWithError("no one-tap alert");
            break;
        }
        Alert::visibleAlerts()[0]->clickButton(0);
        if (!runUntil([&logins]() { return logins > 0; })) {
            state.SkipWithError("no login notification");
            break;
        }
        cpu += threadCpuSeconds() - cpuBegin;
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The card's worker finishes outside the measurement.
        const std::string card = FirstLogin::cardPath("YJ10000001");
        runUntil([&card]() { return std::filesystem::exists(card); });
        std::error_code ignored;
        std::filesystem::remove(card, ignored);
    }
    stage::PlatformNotificationCenter::defaultCenter().removeObserver(&marker);
    const double runs = static_cast<double>(state.iterations());
    state.counters["main_cpu_ms"] = cpu * 1000 / runs;
    state.counters["real_ms"] = real * 1000 / runs;
}
BENCHMARK(BM_AccountOneTapFlow)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AccountStillLoginScreen(benchmark::State& state) {
    OneTapScene scene;
    if (!OneTapScene::start(1)) {
        state.SkipWithError("no base URL");
        return;
    }
    stage::VADedAdedivuz::sharedVADedAdedivuz()->loginPlatform();
    // Past the opening animation, then one composite to fill the pictures.
    for (int i = 0; i < 30; ++i) MainLoop::main().advance(1.0 / 60);
    WindowServer::shared().layers(2);
    const uint64_t before = WindowServer::shared().renderCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        MainLoop::main().advance(1.0 / 60);
        benchmark::DoNotOptimize(WindowServer::shared().layers(2));
        ++frames;
    }
    state.counters["renders_per_frame"] =
        static_cast<double>(WindowServer::shared().renderCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_AccountStillLoginScreen)->Iterations(120);

}  // namespace
