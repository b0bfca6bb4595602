// Reading builder documents: a document of 2,000 node records with 10 properties each, of
// which one carries 3 timelines of 50 keyframes. Reports the time per node record.
#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/SBReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Node.h"
#include "support/SbiWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using W = stage::test::SbiWriter;

// One document is built up front, and each iteration then reads it from its bytes with a new Data
// and a new reader, so the time covers copying, parsing, building the nodes and releasing them.
// The loader library is the shared instance and is fetched outside the loop. The record count
// sizes the document and also divides the time, so both follow from this constant.
constexpr int kBenchRecords = 2000;

// The root counts as the first record and the loop adds 1,999 children, which gives 2,000. Only
// the root carries timelines, so plain records dominate the cost.
std::vector<unsigned char> benchDocument() {
    W w;
    for (int s = 0; s < 3; ++s) w.sequences.push_back({5.0f, "seq" + std::to_string(s), s, -1, {}, {}});
    W::Node record;
    record.properties = {{0, "position", 0, W::position(10.5f, 20, 1)}, {2, "anchorPoint", 0, W::point(0.5f, 0.5f)},
                         {1, "contentSize", 0, W::size(30, 40)},        {4, "scale", 0, W::scale(1.5f, 2)},
                         {27, "skew", 0, W::point(0, 3)},               {5, "rotation", 0, W::real(45)},
                         {5, "rotationX", 0, W::real(2)},               {6, "tag", 0, W::integer(12)},
                         {9, "visible", 0, W::check(true)},             {7, "weight", 0, W::real(0.25f)}};
    w.root.properties = record.properties;
    for (int s = 0; s < 3; ++s) {
        W::Timeline timeline;
        timeline.sequenceId = s;
        W::Animated animated{"position", 0, {}};
        for (int k = 0; k < 50; ++k) animated.keyframes.push_back({k * 0.1f, 1, 0, W::point(k * 1.5f, k * 2.0f)});
        timeline.properties.push_back(animated);
        w.root.timelines.push_back(timeline);
    }
    for (int i = 1; i < kBenchRecords; ++i) w.root.children.push_back(record);
    return w.build();
}

void BM_ReadDocument(benchmark::State& state) {
    stage::setLogMuted(true);
    std::vector<unsigned char> bytes = benchDocument();
    auto* library = builder::NodeLoaderLibrary::getInstance();
    for (auto _ : state) {
        auto data = std::make_shared<stage::Data>();
        data->copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
        auto* reader = new builder::SBReader(library);
        stage::Node* root = reader->readNodeGraphFromData(data, nullptr, stage::Size(480, 320));
        if (!root) std::abort();
        // The root is not retained, so nothing may use it once the pool is cleared below.
        benchmark::DoNotOptimize(root);
        reader->release();
        // Runs inside the timed loop, so freeing autoreleased objects is part of the result and
        // memory does not grow with the iterations.
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Elapsed time over records read: 5 iterations are 10,000 records, so 0.1 s would show as 10
    // microseconds.
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBenchRecords,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    stage::setLogMuted(false);
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

}  // namespace
