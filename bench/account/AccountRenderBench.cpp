// Rendering of an account screen by the account kit.
//
// BM_AccountWindowRender: one full draw of a full-screen window holding a 350 x 300 panel,
// six labels of Chinese text and four image buttons, at 960 x 640 pixels (480 x 320
// points at 2 pixels per point). Target: 4 ms or less in Release.
// BM_AccountStillFrames: frames of that window standing still; counter "renders_per_frame"
// (target 0: a still window is composited from its cached picture).
// BM_AccountFadeFrames: frames while a 0.3 s whole-window fade runs, 60 frames a second
// on the virtual clock; counter "renders_per_frame" (target 0: alpha applies when
// compositing).
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "stage/platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace stage::account;

std::shared_ptr<Window> accountScreen() {
    MainLoop::main().reset();
    MainLoop::main().setVirtualTime(true);
    WindowServer::shared().reset();
    Environment::shared().setScreenSize(Size(480, 320));
    stage::FileUtils::getInstance()->addSearchPath(STAGE_BENCH_COMPLATFORM_DIR, true);
    auto window = Window::create(Rect(0, 0, 480, 320));
    window->setBackgroundColor(Color::black(0.5));
    auto panel = View::create(Rect(65, 10, 350, 300));
    panel->setBackgroundColor(Color::rgb(36, 39, 41));
    panel->setCornerRadius(10);
    window->addSubview(panel);
    const char* texts[] = {"账号登录", "请输入账号", "请输入密码", "忘记密码？", "注册新账号", "临时账号已绑定"};
    for (int i = 0; i < 6; ++i) {
        auto label = Label::create(Rect(20, 20 + 30 * i, 310, 20));
        label->setText(texts[i]);
        label->setFont(Font::system(15));
        label->setTextColor(Color::rgb(180, 180, 180));
        panel->addSubview(label);
    }
    const char* images[] = {"yjlogin1.png", "yjquickregister.png", "yjotheraccount.png", "yjtelregister.png"};
    for (int i = 0; i < 4; ++i) {
        auto button = Button::create(Rect(20 + 160 * (i % 2), 200 + 50 * (i / 2), 150, 40));
        button->setImage(Bitmap::named(images[i]));
        panel->addSubview(button);
    }
    window->makeKeyAndVisible();
    return window;
}

void BM_AccountWindowRender(benchmark::State& state) {
    std::shared_ptr<Window> window = accountScreen();
    for (auto _ : state) {
        window->markDirty();
        benchmark::DoNotOptimize(window->picture(2));
    }
    WindowServer::shared().reset();
}
BENCHMARK(BM_AccountWindowRender)->Unit(benchmark::kMillisecond);

void framesOf(benchmark::State& state, bool fading) {
    std::shared_ptr<Window> window = accountScreen();
    WindowServer& server = WindowServer::shared();
    server.layers(2);
    uint64_t frames = 0;
    const uint64_t before = window->renderCount();
    for (auto _ : state) {
        if (fading && !window->hasAnimations()) {
            window->setAlpha(1);
            View::animate(0.3, [&] { window->setAlpha(0.01); });
        }
        MainLoop::main().advance(1.0 / 60);
        benchmark::DoNotOptimize(server.layers(2));
        ++frames;
    }
    state.counters["renders_per_frame"] =
        frames ? static_cast<double>(window->renderCount() - before) / static_cast<double>(frames) : 0;
    server.reset();
}

void BM_AccountStillFrames(benchmark::State& state) { framesOf(state, false); }
BENCHMARK(BM_AccountStillFrames);

void BM_AccountFadeFrames(benchmark::State& state) { framesOf(state, true); }
BENCHMARK(BM_AccountFadeFrames);

}  // namespace
