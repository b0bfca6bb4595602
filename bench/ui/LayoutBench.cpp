// Layout passes of the widget containers and frames of a widget screen.
//
// BM_VerticalLayout: one pass of a vertical layout over n widgets (margins, gravity).
// BM_RelativeLayout: one pass of a relative layout over n widgets chained to each other,
// in child order (resolved in the first pass) or against it (one widget per pass).
// BM_ScreenFrame: frames of a running scene holding a screen layout of n panels, each a
// layout with a nine-slice (or plain, or no) background image and a coloured child.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/Widget.h"

#include "bench/support/HeadlessDirector.h"
#include "PanelFrame.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace stage;
using ui::Layout;
using ui::Widget;

// Times widget layout at two levels. The first two benchmarks build a detached layout and call its
// layout pass directly, with no director or drawing; the third adds a screen to the running scene
// and times whole turns of the main loop. The widgets are built before the timed loop, so their
// creation stays out of the result. New objects belong to the autorelease pool until a parent or a
// retain holds them, which decides where the pool may be cleared.
constexpr float kWidth = 960;
constexpr float kHeight = 640;

// Content-adapted sizing is turned off first, so the widget takes the given size. The result is
// autoreleased: give it a parent before the pool is cleared.
Widget* widget(const Size& size) {
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(size);
    return w;
}

void BM_VerticalLayout(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Layout* layout = Layout::create();
    layout->retain();
    layout->setContentSize(Size(kWidth, kHeight));
    layout->setLayoutType(Layout::Type::VERTICAL);
    for (int i = 0; i < count; ++i) {
        Widget* w = widget(Size(40.0f + static_cast<float>(i % 5), 20));
        layout->addChild(w);
        // The cast relies on the layout having type VERTICAL and already holding the widget, so
        // the type and addChild come first.
        auto* parameter = static_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
        parameter->setMargin(ui::Margin(2, 1, 0, 1));
        parameter->setGravity(i % 2 ? ui::LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL
                                    : ui::LinearLayoutParameter::LinearGravity::RIGHT);
    }
    // Drops the setup's autoreleased references here, so that the first timed clear doesn't pay
    // for them. The layout survives through its retain, the widgets through the layout.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        layout->requestDoLayout();
        layout->doLayout();
        PoolManager::getInstance()->getCurrentPool()->clear();  // the pass's manager
    }
    state.counters["widgets"] = count;
    layout->release();
}
BENCHMARK(BM_VerticalLayout)->ArgName("n")->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RelativeLayout(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool reversed = state.range(1) != 0;
    Layout* layout = Layout::create();
    layout->retain();
    layout->setContentSize(Size(kWidth, kHeight));
    layout->setLayoutType(Layout::Type::RELATIVE);
    // These pointers own nothing; until addChild below, only the pool keeps the widgets alive, so
    // it must not be cleared earlier.
    std::vector<Widget*> widgets;
    for (int i = 0; i < count; ++i) {
        Widget* w = widget(Size(30, 20));
        widgets.push_back(w);
    }
    // Widget i sits right of (or below) widget i - 1; the first one at the top left.
    for (int i = 0; i < count; ++i) {
        auto* parameter = ui::RelativeLayoutParameter::create();
        parameter->setRelativeName("w" + std::to_string(i));
        if (i == 0) {
            parameter->setAlign(ui::RelativeLayoutParameter::RelativeAlign::PARENT_TOP_LEFT);
        } else {
            parameter->setRelativeToWidgetName("w" + std::to_string(i - 1));
            // Every twentieth widget starts a new run: w19 sits right of w18, w20 below w19 and
            // aligned to its left edge, w21 right of w20 again.
            parameter->setAlign(i % 20 ? ui::RelativeLayoutParameter::RelativeAlign::LOCATION_RIGHT_OF_TOPALIGN
                                       : ui::RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_LEFTALIGN);
        }
        parameter->setMargin(ui::Margin(1, 1, 1, 1));
        widgets[static_cast<size_t>(i)]->setLayoutParameter(parameter);
    }
    // Only the child order differs between the two runs. Reversed with 200 widgets, w199 is added
    // first and w0, on which the whole chain depends, last.
    for (int i = 0; i < count; ++i) layout->addChild(widgets[static_cast<size_t>(reversed ? count - 1 - i : i)]);
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        layout->requestDoLayout();
        layout->doLayout();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["widgets"] = count;
    state.SetLabel(reversed ? "chain against child order" : "chain in child order");
    layout->release();
}
BENCHMARK(BM_RelativeLayout)->ArgNames({"n", "reversed"})->ArgsProduct({{200}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_ScreenFrame(benchmark::State& state) {
    Director* d = stage::bench::headlessDirector("bench_ui", kWidth, kHeight);
    if (!d) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const int background = static_cast<int>(state.range(1));  // 0 none, 1 plain image, 2 nine-slice
    Layout* screen = Layout::create();
    screen->setContentSize(Size(kWidth, kHeight));
    const int columns = 19;
    for (int i = 0; i < count; ++i) {
        Layout* panel = Layout::create();
        panel->setContentSize(Size(44, 30));
        // Fills rows of 19 at a 50-point pitch: panel 199 lands in column 9, row 10, at (450,
        // 500). The last column ends at 944 and that row at 530, so 200 panels fit on the 960 x
        // 640 screen.
        panel->setPosition(Vec2(static_cast<float>(i % columns) * 50.0f, static_cast<float>(i / columns) * 50.0f));
        if (background == 2) panel->setBackGroundImageScale9Enabled(true);
        if (background > 0) {
            panel->setBackGroundImage(stage::bench::panelFrame(), Widget::TextureResType::PLIST);
            // Matches the 12-point borders of the 48 x 48 panel image: 12 + 24 leaves 12 on the
            // far side.
            panel->setBackGroundImageCapInsets(Rect(12, 12, 24, 24));
        }
        Layout* content = Layout::create();
        content->setContentSize(Size(20, 10));
        content->setPosition(Vec2(12, 10));
        content->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        content->setBackGroundColor(Color3B(40, 120, 200));
        panel->addChild(content);
        screen->addChild(panel);
    }
    d->getRunningScene()->addChild(screen);
    // glFinish waits until the GL commands are done, so a frame's time includes its rendering.
    auto frame = [d] {
        stage::bench::advanceClock();
        d->mainLoop();
        glFinish();
    };
    // An untimed frame takes the first layout of the new screen and other one-off work out of the
    // measurement.
    frame();
    for (auto _ : state) frame();
    state.counters["widgets"] = count;
    state.counters["draw_calls"] = static_cast<double>(d->getRenderer()->getDrawnBatches());
    state.SetLabel(background == 2 ? "nine-slice backgrounds" : background == 1 ? "plain image backgrounds" : "no images");
    screen->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
// Real time is used because waiting in glFinish need not show up as CPU time.
BENCHMARK(BM_ScreenFrame)
    ->ArgNames({"n", "background"})
    ->ArgsProduct({{200}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
