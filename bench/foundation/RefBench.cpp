#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Ref.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Obj : public stage::Ref {};

// retain + release of one object: the engine's most common operation.
void BM_RetainRelease(benchmark::State& state) {
    auto* o = new Obj();
    for (auto _ : state) {
        o->retain();
        o->release();
    }
    o->release();
}
BENCHMARK(BM_RetainRelease);

// Create, autorelease and drain 100,000 objects, as a heavy frame would.
void BM_AutoreleaseAndDrain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* pool = stage::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) (new Obj())->autorelease();
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AutoreleaseAndDrain)->Arg(100000);

// Drain only: objects that stay alive (retained elsewhere) pass through the pool.
void BM_DrainRetained(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Obj*> objs(n);
    for (auto& o : objs) o = new Obj();
    auto* pool = stage::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (auto* o : objs) { o->retain(); o->autorelease(); }
        pool->clear();
    }
    for (auto* o : objs) o->release();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrainRetained)->Arg(100000);

}  // namespace
