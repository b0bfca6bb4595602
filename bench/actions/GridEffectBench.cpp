// Grid effects over a full-screen grid node (960 x 640, headless through the director):
//   BM_Waves3DUpdate           one update of Waves3D on a 64 x 48 grid (65 x 49 vertices)
//   BM_Waves3DFrame            a frame of the scene while the node runs that effect
//   BM_ShatteredTiles3DUpdate  the shattering update of ShatteredTiles3D on a 32 x 24 grid
//                              (768 tiles, 3,072 vertices)
//   BM_ShatteredTiles3DFrame   a frame of the scene while the node shows the shattered tiles
// The update benchmarks report the cost per vertex ("per_vertex", seconds).
#include "stage/actions/RepeatForever.h"
#include "stage/actions/ShatteredTiles3D.h"
#include "stage/actions/Waves3D.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/GridBase.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/NodeGrid.h"
#include "stage/scene/Scene.h"

#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace stage;

constexpr float kWidth = 960;
constexpr float kHeight = 640;

Director* director() {
    setenv("LP_NUM_THREADS", "2", 0);
    return stage::bench::headlessDirector("bench_actions", kWidth, kHeight);
}

// A grid node in the running scene over a full-window gradient-free colour layer.
NodeGrid* fullScreenNode(Director* d) {
    NodeGrid* node = NodeGrid::create();
    node->addChild(LayerColor::create(Color4B(40, 120, 200, 255), kWidth, kHeight));
    d->getRunningScene()->addChild(node);
    bench::finishedFrame(d);  // enters the node
    return node;
}

void removeNode(Director* d, NodeGrid* node) {
    node->stopAllActions();
    node->removeFromParent();
    bench::finishedFrame(d);
}

void setPerVertex(benchmark::State& state, double vertices) {
    state.counters["vertices"] = vertices;
    state.counters["per_vertex"] = benchmark::Counter(static_cast<double>(state.iterations()) * vertices,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Waves3DUpdate(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    NodeGrid* node = fullScreenNode(d);
    Waves3D* waves = Waves3D::create(2, Size(64, 48), 4, 20);
    waves->retain();
    waves->startWithTarget(node);
    float t = 0;
    for (auto _ : state) {
        waves->update(t);
        t = t >= 1 ? 0 : t + 1.0f / 120;
    }
    setPerVertex(state, 65.0 * 49.0);
    waves->stop();
    waves->release();
    removeNode(d, node);
}
BENCHMARK(BM_Waves3DUpdate)->Unit(benchmark::kMicrosecond);

void BM_Waves3DFrame(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    NodeGrid* node = fullScreenNode(d);
    node->runAction(RepeatForever::create(Waves3D::create(2, Size(64, 48), 4, 20)));
    bench::finishedFrame(d);
    for (auto _ : state) bench::finishedFrame(d);
    state.counters["draw_calls"] = static_cast<double>(d->getRenderer()->getDrawnBatches());
    removeNode(d, node);
}
BENCHMARK(BM_Waves3DFrame)->Unit(benchmark::kMillisecond);

void BM_ShatteredTiles3DUpdate(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    NodeGrid* node = fullScreenNode(d);
    ShatteredTiles3D* shattered = ShatteredTiles3D::create(2, Size(32, 24), 8, true);
    shattered->retain();
    shattered->startWithTarget(node);  // makes the node's grid
    for (auto _ : state) {
        // A shattered object never shatters again: time a fresh clone's one update.
        state.PauseTiming();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ShatteredTiles3D* fresh = shattered->clone();
        node->getGrid()->setReuseGrid(1);  // keep the grid instead of making another
        fresh->startWithTarget(node);
        state.ResumeTiming();
        fresh->update(0.5f);
    }
    setPerVertex(state, 32.0 * 24.0 * 4.0);
    shattered->release();
    removeNode(d, node);
}
BENCHMARK(BM_ShatteredTiles3DUpdate)->Unit(benchmark::kMicrosecond);

void BM_ShatteredTiles3DFrame(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    NodeGrid* node = fullScreenNode(d);
    node->runAction(RepeatForever::create(ShatteredTiles3D::create(2, Size(32, 24), 8, true)));
    bench::finishedFrame(d);
    for (auto _ : state) bench::finishedFrame(d);
    state.counters["draw_calls"] = static_cast<double>(d->getRenderer()->getDrawnBatches());
    removeNode(d, node);
}
BENCHMARK(BM_ShatteredTiles3DFrame)->Unit(benchmark::kMillisecond);

}  // namespace
