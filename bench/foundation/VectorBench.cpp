#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Obj : public stage::Ref {};

std::vector<Obj*> makeObjects(int n) {
    std::vector<Obj*> objs(static_cast<size_t>(n));
    for (auto& o : objs) o = new Obj();
    return objs;
}

void releaseAll(std::vector<Obj*>& objs) {
    for (auto* o : objs) o->release();
}

// Appending n objects (with growth), then clearing: a node gaining and losing children.
void BM_VectorPushBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    for (auto _ : state) {
        stage::Vector<Obj*> v;
        for (auto* o : objs) v.pushBack(o);
        benchmark::DoNotOptimize(v.size());
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);

// The same with the storage reserved first.
void BM_VectorPushBackReserved(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    for (auto _ : state) {
        stage::Vector<Obj*> v(n);
        for (auto* o : objs) v.pushBack(o);
        benchmark::DoNotOptimize(v.size());
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorPushBackReserved)->Arg(16)->Arg(1024)->Arg(65536);

// Baseline for the ratio: a plain std::vector with the retains and releases done by hand.
void BM_StdVectorPushBackBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    for (auto _ : state) {
        std::vector<Obj*> v;
        for (auto* o : objs) {
            v.push_back(o);
            o->retain();
        }
        for (auto* o : v) o->release();
        benchmark::DoNotOptimize(v.size());
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorPushBackBaseline)->Arg(16)->Arg(1024)->Arg(65536);

// Fill, then erase from the back by index (no moves): the cheap end.
void BM_VectorEraseBack(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    stage::Vector<Obj*> v(n);
    for (auto _ : state) {
        for (auto* o : objs) v.pushBack(o);
        while (!v.empty()) v.erase(v.size() - 1);
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorEraseBack)->Arg(16)->Arg(1024);

// Fill, then erase from the front (every erase moves the rest down): the linear case.
void BM_VectorEraseFront(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    stage::Vector<Obj*> v(n);
    for (auto _ : state) {
        for (auto* o : objs) v.pushBack(o);
        while (!v.empty()) v.erase(v.begin());
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorEraseFront)->Arg(16)->Arg(1024);

// Fill, then remove each object by identity, last added first: every search walks the
// whole sequence.
void BM_VectorEraseObject(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objs = makeObjects(n);
    stage::Vector<Obj*> v(n);
    for (auto _ : state) {
        for (auto* o : objs) v.pushBack(o);
        for (auto it = objs.rbegin(); it != objs.rend(); ++it) v.eraseObject(*it);
    }
    releaseAll(objs);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorEraseObject)->Arg(16)->Arg(1024);

}  // namespace
