// Whole frames of the director, headless: one particle system kept at 10,000 live
// particles (life 2 s, 5,000 born a second, textured 16-point quads, colour changing
// over each life), drawing by itself or from a particle batch node. Per frame (CPU time
// of the main thread; medians over the frames, so that a frame in which the machine ran
// something else stays out of the figures):
//   update_us_per_particle  the system's update (simulation and quad writing), less the
//                           driver's part (the upload of the quads to the system's buffer)
//   draw_us_per_particle    the scene walk and the renderer (the command, the renderer
//                           copying the quads into its shared buffer), less the driver's part
//   engine_us_per_particle  the two together: what a particle costs in our code
//   driver_ms               the driver's buffer, draw and clear calls of a frame
//   draw_calls              per frame
//   allocs_per_frame        allocations (malloc, calloc, realloc, new) on the main thread
//                           per measured frame, the director's, the renderer's and the
//                           driver's included (the rasterizer's own threads are left out)
//   driver_allocs_per_frame those made inside the timed GL calls (the driver's)
//   engine_allocs_per_frame the rest: the engine's own
//   update_allocs_per_frame those made inside the system's update
// A hidden system (hidden:1) is updated and not drawn.
// The figures to hold them against come from bench_sprites (engine_us_per_sprite of
// BM_MovingSprites at n = 10000, plain and batched).
#include "stage/foundation/AutoreleasePool.h"
#include "stage/particles/ParticleBatchNode.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

#include "bench/support/BenchTexture.h"
#include "bench/support/DriverTime.h"
#include "bench/support/FramePhases.h"
#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// Main-thread allocations, all and those inside the driver's timed calls.
std::atomic<long> g_allocations{0};
std::atomic<long> g_driverAllocations{0};
const pthread_t g_mainThread = pthread_self();

void countAllocation() {
    if (!pthread_equal(pthread_self(), g_mainThread)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (stage::bench::insideDriverCall()) g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Every allocation of the main thread is counted (operator new ends here too), so that a
// frame that allocates shows; the C library's own functions do the work.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
    countAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    countAllocation();
    return __libc_realloc(p, size);
}
}

namespace {

using namespace stage;
using BenchClock = bench::ThreadClock;

constexpr int kParticles = 10000;

using bench::millisecondsBetween;

// The system's update, timed with the driver's part taken out.
class TimedSystem : public ParticleSystemQuad {
public:
    static TimedSystem* make() {
        auto* system = new TimedSystem();
        system->initWithTotalParticles(kParticles);
        system->autorelease();
        return system;
    }
    void update(float dt) override {
        const double driverBefore = bench::driverMilliseconds();
        const long allocationsBefore = g_allocations.load(std::memory_order_relaxed);
        const BenchClock::time_point start = BenchClock::now();
        ParticleSystemQuad::update(dt);
        updateAllocations += g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
        const double driver = bench::driverMilliseconds() - driverBefore;
        lastUpdateMs = millisecondsBetween(start, BenchClock::now()) - driver;
        lastUpdateDriverMs = driver;
    }
    double lastUpdateMs = 0;
    double lastUpdateDriverMs = 0;
    long updateAllocations = 0;
};

Texture2D* particleTexture() {
    static Texture2D* texture = bench::gradedTexture32("bench:particle32", 255, 90);
    return texture;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void BM_ParticleFrames(benchmark::State& state) {
    Director* d = bench::headlessDirector("bench_particles", 960, 640);
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const bool batched = state.range(0) != 0;
    const bool spinning = state.range(1) != 0;
    const bool hidden = state.range(2) != 0;
    bench::listenToPhases(d);

    TimedSystem* system = TimedSystem::make();
    system->setTexture(particleTexture());
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setLife(2);
    system->setLifeVar(0);
    system->setEmissionRate(5000);
    system->setStartSize(16);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(1, 0.3f, 0.1f, 0.2f));
    system->setSpeed(120);
    system->setSpeedVar(40);
    system->setAngleVar(180);
    system->setGravity(Vec2(0, -30));
    system->setPosVar(Vec2(300, 200));
    system->setPosition(Vec2(480, 320));
    if (spinning) system->setEndSpin(720);
    if (hidden) system->setVisible(false);

    Node* holder = system;
    if (batched) {
        ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(particleTexture(), kParticles);
        batch->addChild(system);
        holder = batch;
    }
    d->getRunningScene()->addChild(holder);

    auto frame = [&] {
        bench::advanceClock();
        bench::resetDriverTime();
        d->mainLoop();
        glFinish();
    };
    // 2.5 simulated seconds: births and deaths balance at the capacity.
    for (int i = 0; i < 150; ++i) frame();

    std::vector<double> updateUs, drawUs, engineUs, driverMs;
    // Room for every measured frame, so that the figures' own storage does not count.
    for (std::vector<double>* v : {&updateUs, &drawUs, &engineUs, &driverMs}) v->reserve(1 << 14);
    int64_t drawCalls = 0;
    int64_t frames = 0;
    int64_t live = 0;
    const long allocationsBefore = g_allocations.load();
    const long driverAllocationsBefore = g_driverAllocations.load();
    system->updateAllocations = 0;
    for (auto _ : state) {
        frame();
        const int count = std::max(system->getParticleCount(), 1);
        const double visitAndRender = millisecondsBetween(bench::phaseStamps().afterUpdate, bench::phaseStamps().afterDraw);
        const double driverInDraw = bench::driverMilliseconds() - system->lastUpdateDriverMs;
        const double draw = visitAndRender - driverInDraw;
        updateUs.push_back(system->lastUpdateMs * 1000.0 / count);
        drawUs.push_back(draw * 1000.0 / count);
        engineUs.push_back((system->lastUpdateMs + draw) * 1000.0 / count);
        driverMs.push_back(bench::driverMilliseconds());
        drawCalls += d->getRenderer()->getDrawnBatches();
        live += system->getParticleCount();
        frames++;
    }
    const long allocations = g_allocations.load() - allocationsBefore;
    const long driverAllocations = g_driverAllocations.load() - driverAllocationsBefore;
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0;
    state.counters["live_particles"] = static_cast<double>(live) * perFrame;
    state.counters["update_us_per_particle"] = median(updateUs);
    state.counters["draw_us_per_particle"] = median(drawUs);
    state.counters["engine_us_per_particle"] = median(engineUs);
    state.counters["driver_ms"] = median(driverMs);
    state.counters["draw_calls"] = static_cast<double>(drawCalls) * perFrame;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) * perFrame;
    state.counters["driver_allocs_per_frame"] = static_cast<double>(driverAllocations) * perFrame;
    state.counters["engine_allocs_per_frame"] = static_cast<double>(allocations - driverAllocations) * perFrame;
    state.counters["update_allocs_per_frame"] = static_cast<double>(system->updateAllocations) * perFrame;
    state.SetLabel(std::string(batched ? "batch node" : "self-rendering") + (spinning ? ", spinning" : "") +
                   (hidden ? ", hidden" : ""));

    holder->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_ParticleFrames)
    ->ArgNames({"batched", "spinning", "hidden"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0}})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
