#include "stage/foundation/Scheduler.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Target : public stage::Ref {
public:
    void update(float dt) { total += dt; }
    void tick(float dt) { total += dt; }
    float total = 0;
};

// One frame with N per-frame updates. Arg 0 puts them all at priority 0 (the common
// case), arg 1 spreads them over negative and positive priorities.
void BM_SchedulerUpdatePerFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool spread = state.range(1) != 0;
    auto* scheduler = new stage::Scheduler();
    std::vector<Target*> targets(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        targets[static_cast<size_t>(i)] = new Target();
        const int priority = spread ? (i % 21) - 10 : 0;
        scheduler->scheduleUpdate(targets[static_cast<size_t>(i)], priority, false);
    }
    for (auto _ : state) scheduler->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
    scheduler->release();
    for (auto* t : targets) t->release();
}
BENCHMARK(BM_SchedulerUpdatePerFrame)->Args({10000, 0})->Args({10000, 1});

// One frame with N targets, each with one interval timer (arg 1: the interval; 0 fires
// every frame, 1 s fires rarely so the frame is mostly bookkeeping).
void BM_SchedulerUpdateTimers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const float interval = static_cast<float>(state.range(1));
    auto* scheduler = new stage::Scheduler();
    std::vector<Target*> targets(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        targets[static_cast<size_t>(i)] = new Target();
        scheduler->schedule(STAGE_SCHEDULE_SELECTOR(Target::tick), targets[static_cast<size_t>(i)], interval, false);
    }
    for (auto _ : state) scheduler->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
    scheduler->release();
    for (auto* t : targets) t->release();
}
BENCHMARK(BM_SchedulerUpdateTimers)->Args({10000, 0})->Args({10000, 1});

// Scheduling and unscheduling N per-frame updates: the cost of the index and the lists.
void BM_SchedulerScheduleUnschedule(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Target> targets(static_cast<size_t>(n));
    auto* scheduler = new stage::Scheduler();
    for (auto _ : state) {
        for (auto& t : targets) scheduler->scheduleUpdate(&t, 0, false);
        for (auto& t : targets) scheduler->unscheduleUpdate(&t);
    }
    state.SetItemsProcessed(state.iterations() * n);
    scheduler->release();
}
BENCHMARK(BM_SchedulerScheduleUnschedule)->Arg(10000);

}  // namespace
