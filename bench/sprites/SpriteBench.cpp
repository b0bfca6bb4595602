// Whole frames of the director, headless: N sprites of one 32 x 32 texture moving every
// frame, drawn on their own (quad commands the renderer batches) or from batch nodes.
// Reports the time of a frame and the draw calls per frame. One draw call is expected
// for any number of same-texture sprites, split only where a buffer ends (the renderer's
// shared quad buffer, or the largest atlas a batch node can hold).
//
// The software rasterizer behind the headless context spends most of a full-size frame
// filling blended pixels, which says nothing about the engine. So each frame is also cut
// into phases with the director's own events (ms per frame; CPU time of the main thread,
// so that other programs on a shared machine do not count, except finish_ms):
//   move_ms    the benchmark's position updates (the sprites' setters)
//   visit_ms   the scene walk: transforms, quads, commands queued (and the frame's clear)
//   render_ms  the renderer: sorting, batching into the shared buffer, GL submission
//   driver_ms  the part of visit_ms and render_ms spent inside the driver's clear, buffer
//              and draw calls (vertex work and triangle set-up of the rasterizer, and the
//              clear that retires the previous frame's work; see bench/support/DriverTime.cpp)
//   finish_ms  presenting and waiting for the rasterizer
//   engine_ms  move + visit + render - driver: the CPU time a frame costs in our code,
//              the figure to hold against other engines
// and the "tiny" variants draw the same sprites scaled to one pixel, so that little
// beyond the engine's part and the driver's per-vertex work is left in a frame.
// engine_us_per_sprite is the median frame's engine part divided by the sprites: the
// median keeps a frame in which the machine ran something else out of the figure.
//
// BM_SceneBuilding times adding N fresh sprites to one parent with the default colour
// and opacity cascading, the way a game builds a level (CPU time of the adds only).
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Clock.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"

#include "bench/support/BenchTexture.h"
#include "bench/support/DriverTime.h"
#include "bench/support/FramePhases.h"
#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace stage;

constexpr float kWidth = 960;
constexpr float kHeight = 640;

Director* director() {
    return stage::bench::headlessDirector("bench_sprites", kWidth, kHeight);
}

Texture2D* spriteTexture() {
    static Texture2D* texture = bench::gradedTexture32("bench:sprite32", 240, 60);
    return texture;
}

using BenchClock = bench::ThreadClock;
using WallClock = std::chrono::steady_clock;
using bench::millisecondsBetween;

struct Mover {
    Sprite* sprite;
    float vx, vy;
};

void BM_MovingSprites(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    const bool tiny = state.range(2) != 0;
    Texture2D* texture = spriteTexture();
    bench::listenToPhases(d);

    // A fresh layer of sprites on the running scene (the next pass of the loop enters it).
    Node* layer = Node::create();
    // Set-up only: a parent that cascades colour recolours all its children on every add.
    layer->setCascadeColorEnabled(false);
    layer->setCascadeOpacityEnabled(false);
    std::srand(42);
    std::vector<Mover> movers;
    movers.reserve(static_cast<size_t>(count));
    SpriteBatchNode* batch = nullptr;
    for (int i = 0; i < count; ++i) {
        // One batch node holds as many quads as its atlas can.
        if (batched && (batch == nullptr || batch->getTextureAtlas()->getTotalQuads() == TextureAtlas::MAX_CAPACITY)) {
            batch = SpriteBatchNode::createWithTexture(texture, 0);
            batch->setCascadeColorEnabled(false);
            batch->setCascadeOpacityEnabled(false);
            layer->addChild(batch);
        }
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(static_cast<float>(std::rand() % static_cast<int>(kWidth)),
                            static_cast<float>(std::rand() % static_cast<int>(kHeight)));
        if (tiny) sprite->setScale(1.0f / 32);
        if (batched) batch->addChild(sprite);
        else layer->addChild(sprite);
        movers.push_back({sprite, static_cast<float>(std::rand() % 5 - 2), static_cast<float>(std::rand() % 5 - 2)});
    }
    d->getRunningScene()->addChild(layer);

    double moveMs = 0, visitMs = 0, renderMs = 0, finishMs = 0, driverMs = 0;
    std::vector<double> engineMsPerFrame;
    auto frame = [&] {
        const BenchClock::time_point start = BenchClock::now();
        for (Mover& m : movers) {
            Vec2 p = m.sprite->getPosition() + Vec2(m.vx, m.vy);
            if (p.x < 0 || p.x > kWidth) m.vx = -m.vx;
            if (p.y < 0 || p.y > kHeight) m.vy = -m.vy;
            m.sprite->setPosition(p);
        }
        const BenchClock::time_point moved = BenchClock::now();
        stage::bench::advanceClock();
        bench::resetDriverTime();
        d->mainLoop();
        glFinish();
        const WallClock::time_point finished = WallClock::now();
        const double move = millisecondsBetween(start, moved);
        const double visit = millisecondsBetween(bench::phaseStamps().afterUpdate, bench::phaseStamps().afterVisit);
        const double render = millisecondsBetween(bench::phaseStamps().afterVisit, bench::phaseStamps().afterDraw);
        const double driver = bench::driverMilliseconds();
        moveMs += move;
        visitMs += visit;
        renderMs += render;
        finishMs += millisecondsBetween(bench::phaseStamps().afterDrawWall, finished);
        driverMs += driver;
        engineMsPerFrame.push_back(move + visit + render - driver);
    };
    frame();  // warm-up: buffers grow to their size
    moveMs = visitMs = renderMs = finishMs = driverMs = 0;
    engineMsPerFrame.clear();

    int64_t drawCalls = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        drawCalls += d->getRenderer()->getDrawnBatches();
        frames++;
    }
    state.counters["draw_calls"] = frames > 0 ? static_cast<double>(drawCalls) / static_cast<double>(frames) : 0;
    state.counters["sprites"] = count;
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0;
    state.counters["move_ms"] = moveMs * perFrame;
    state.counters["visit_ms"] = visitMs * perFrame;
    state.counters["render_ms"] = renderMs * perFrame;
    state.counters["finish_ms"] = finishMs * perFrame;
    state.counters["driver_ms"] = driverMs * perFrame;
    state.counters["engine_ms"] = (moveMs + visitMs + renderMs - driverMs) * perFrame;
    if (!engineMsPerFrame.empty()) {
        auto middle = engineMsPerFrame.begin() + static_cast<std::ptrdiff_t>(engineMsPerFrame.size() / 2);
        std::nth_element(engineMsPerFrame.begin(), middle, engineMsPerFrame.end());
        state.counters["engine_us_per_sprite"] = *middle * 1000.0 / count;
    }
    state.SetLabel(std::string(batched ? "batch node" : "plain") + (tiny ? ", tiny" : ""));

    layer->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_MovingSprites)
    ->ArgNames({"n", "batched", "tiny"})
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

void BM_SceneBuilding(benchmark::State& state) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Texture2D* texture = spriteTexture();
    std::vector<Sprite*> sprites;
    sprites.reserve(static_cast<size_t>(count));
    for (auto _ : state) {
        Node* parent = Node::create();
        parent->retain();
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->retain();
            sprites.push_back(sprite);
        }
        const BenchClock::time_point start = BenchClock::now();
        for (Sprite* sprite : sprites) parent->addChild(sprite);
        state.SetIterationTime(std::chrono::duration<double>(BenchClock::now() - start).count());
        for (Sprite* sprite : sprites) sprite->release();
        sprites.clear();
        parent->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["sprites"] = count;
}

BENCHMARK(BM_SceneBuilding)
    ->ArgName("n")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
