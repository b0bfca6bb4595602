// Adding a chain of nested layouts to a running scene: every layout takes a percent of its
// parent's size and sits at a percent position, optionally clipping with the stencil.
//
// BM_AddNestedLayouts: the add alone (each layout sized and placed as it enters), or the
// add and the first frame, which lays the layouts out and draws them. The chain is built
// off the clock and removed again after each iteration.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/ui/Layout.h"
#include "stage/ui/Widget.h"

#include "bench/support/HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace stage;
using ui::Layout;
using ui::Widget;

// The outermost of `depth` nested layouts, each 99 % of its parent, a little in from its
// lower-left corner.
Layout* nestedLayouts(int depth, bool stencil) {
    Layout* outer = nullptr;
    Layout* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
        Layout* l = Layout::create();
        if (parent) {
            l->setSizeType(Widget::SizeType::PERCENT);
            l->setSizePercent(Vec2(0.99f, 0.99f));
            l->setPositionType(Widget::PositionType::PERCENT);
            l->setPositionPercent(Vec2(0.005f, 0.005f));
            parent->addChild(l);
        } else {
            l->setContentSize(Size(900, 600));
            outer = l;
        }
        if (stencil) l->setClippingEnabled(true);
        parent = l;
    }
    return outer;
}

void BM_AddNestedLayouts(benchmark::State& state) {
    Director* d = stage::bench::headlessDirector("bench_ui", 960, 640);
    if (!d) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int depth = static_cast<int>(state.range(0));
    const bool stencil = state.range(1) != 0;
    const bool frame = state.range(2) != 0;
    Scene* scene = d->getRunningScene();
    for (auto _ : state) {
        state.PauseTiming();
        Layout* outer = nestedLayouts(depth, stencil);
        outer->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();

        scene->addChild(outer);
        if (frame) stage::bench::finishedFrame(d);

        state.PauseTiming();
        outer->removeFromParent();
        outer->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["layouts"] = depth;
    state.SetLabel(std::string(stencil ? "stencil clipping" : "no clipping") + (frame ? ", add and frame" : ", add"));
}
BENCHMARK(BM_AddNestedLayouts)
    ->ArgNames({"n", "stencil", "frame"})
    ->ArgsProduct({{40, 400}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
