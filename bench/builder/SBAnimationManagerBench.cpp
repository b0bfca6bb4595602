// Starting a builder sequence: a document of 2,000 node records with 10 properties each,
// 200 of which animate position, rotation and opacity in 3 timelines of 50 keyframes.
// Starting one timeline stops what runs, puts 600 properties on their first keyframe and
// builds their keyframe actions (49 eased steps each). Reports the time per animated
// property of the started timeline.
//
// Playing a long timeline: one node whose position has a timeline of N keyframes (10^4,
// 10^5, 10^6), loaded, started and played to its end in 100 frames. Reports the time per
// keyframe of the whole (loading, starting, playing and releasing the document).
#include "stage/builder/NodeLoaderLibrary.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "stage/actions/ActionManager.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "support/SbiWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using SbiDoc = stage::test::SbiWriter;

// Both benchmarks build their document in memory, read it through readRetained and start sequences
// on the animation manager that the root node carries as its user object. BM_StartSequence reads
// once, so its loop times starting alone, while BM_PlayLongTimeline reads, plays and releases a
// document within each iteration. Whoever calls readRetained holds a reference to the root and one
// to the reader, and must give both back. The autorelease pool is drained by hand, and the log
// stays muted from the start of a run to its end.
constexpr int kStartRecords = 2000;
constexpr int kStartAnimatedNodes = 200;
// Nothing ties this to the document: it has to equal the number of animated entries that
// startDocument puts in each timeline (position, rotation, opacity), or the reported time per
// property is off.
constexpr int kStartPropertiesPerNode = 3;

std::vector<unsigned char> startDocument() {
    SbiDoc w;
    // The number s must match the sequenceId of the timelines below and the ids 0 to 2 that
    // BM_StartSequence cycles through.
    for (int s = 0; s < 3; ++s) w.sequences.push_back({5.0f, "seq" + std::to_string(s), s, -1, {}, {}});
    SbiDoc::Node plain;
    plain.properties = {{0, "position", 0, SbiDoc::position(10.5f, 20, 1)},
                        {2, "anchorPoint", 0, SbiDoc::point(0.5f, 0.5f)},
                        {1, "contentSize", 0, SbiDoc::size(30, 40)},
                        {4, "scale", 0, SbiDoc::scale(1.5f, 2)},
                        {27, "skew", 0, SbiDoc::point(0, 3)},
                        {5, "rotation", 0, SbiDoc::real(45)},
                        {5, "rotationX", 0, SbiDoc::real(2)},
                        {6, "tag", 0, SbiDoc::integer(12)},
                        {9, "visible", 0, SbiDoc::check(true)},
                        {12, "opacity", 0, SbiDoc::byte(200)}};
    // The copy keeps the ten base properties, so position, rotation and opacity have a fixed value
    // as well as their keyframes.
    SbiDoc::Node animated = plain;
    for (int s = 0; s < 3; ++s) {
        SbiDoc::Timeline timeline;
        timeline.sequenceId = s;
        SbiDoc::Animated position{"position", 0, {}};
        SbiDoc::Animated rotation{"rotation", 5, {}};
        SbiDoc::Animated opacity{"opacity", 12, {}};
        for (int k = 0; k < 50; ++k) {
            // Keys are 0.1 s apart, so the last one (k = 49) falls at 4.9 s, inside the 5 s
            // sequence.
            float t = k * 0.1f;
            position.keyframes.push_back({t, 2, 2.0f, SbiDoc::point(k * 1.5f, k * 2.0f)});
            rotation.keyframes.push_back({t, 1, 0, SbiDoc::real(k * 7.0f)});
            // The largest value is 49 * 5 = 245, which still fits in the unsigned char.
            opacity.keyframes.push_back({t, 1, 0, SbiDoc::byte(static_cast<unsigned char>(k * 5))});
        }
        timeline.properties = {position, rotation, opacity};
        animated.timelines.push_back(timeline);
    }
    SbiDoc::Node group = plain;
    // The group and its 1,999 children make 2,000 records below the root; children 0 to 199 are
    // animated and the other 1,799 are plain.
    for (int i = 0; i < kStartRecords - 1; ++i) group.children.push_back(i < kStartAnimatedNodes ? animated : plain);
    w.root = plain;
    w.root.children = {group};
    return w.build();
}

// Reads a document with a new reader (the caller releases both); the root is retained.
stage::Node* readRetained(const std::vector<unsigned char>& bytes, builder::SBReader*& reader) {
    auto data = std::make_shared<stage::Data>();
    data->copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    stage::Node* root = reader->readNodeGraphFromData(data, nullptr, stage::Size(480, 320));
    // A failed read ends the program, so callers can use the root without a check.
    if (!root) std::abort();
    // The callers drain the autorelease pool while they still use the root, so it needs a
    // reference of its own.
    root->retain();
    return root;
}

void BM_StartSequence(benchmark::State& state) {
    stage::setLogMuted(true);
    builder::SBReader* reader = nullptr;
    stage::Node* root = readRetained(startDocument(), reader);
    // The cast is unchecked and relies on the reader having stored an SBAnimationManager here.
    auto* manager = static_cast<builder::SBAnimationManager*>(root->getUserObject());
    int sequence = 0;
    for (auto _ : state) {
        manager->runAnimationsForSequenceIdTweenDuration(sequence, 0.0f);
        // Cycles 0, 1, 2, 0, so each start switches to another sequence than the one just started.
        sequence = (sequence + 1) % 3;
        // No main loop drains the pool here; without this the autoreleased objects of every start
        // would pile up. The draining counts in the measured time.
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // An inverted rate is elapsed time divided by count: 10 iterations handle 10 * 200 * 3 = 6,000
    // properties, so 0.06 s in total would give 10 microseconds each.
    state.counters["per_property"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kStartAnimatedNodes * kStartPropertiesPerNode,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The action manager belongs to the shared director, so the last sequence's actions are
    // removed before the nodes go and cannot run on into a later benchmark.
    stage::Director::getInstance()->getActionManager()->removeAllActions();
    root->release();
    reader->release();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    stage::setLogMuted(false);
}
BENCHMARK(BM_StartSequence)->Unit(benchmark::kMillisecond);

// Key k sits at k / 1000 s with x = k, so 10,000 keys make a 10 s sequence that ends on x = 9,999.
// Even 999,999 is exact in a float, which the equality test after playing depends on.
std::vector<unsigned char> longTimeline(int keyframes) {
    SbiDoc w;
    w.sequences = {{keyframes / 1000.0f, "long", 0, -1, {}, {}}};
    SbiDoc::Timeline timeline;
    SbiDoc::Animated position{"position", 0, {}};
    position.keyframes.reserve(static_cast<size_t>(keyframes));
    for (int k = 0; k < keyframes; ++k)
        position.keyframes.push_back({static_cast<float>(k) / 1000, 1, 0, SbiDoc::point(static_cast<float>(k), 0)});
    timeline.properties = {position};
    w.root.timelines = {timeline};
    w.root.properties = {{0, "position", 0, SbiDoc::position(0, 0)}};
    return w.build();
}

void BM_PlayLongTimeline(benchmark::State& state) {
    stage::setLogMuted(true);
    const int keyframes = static_cast<int>(state.range(0));
    std::vector<unsigned char> bytes = longTimeline(keyframes);
    stage::ActionManager* actions = stage::Director::getInstance()->getActionManager();
    for (auto _ : state) {
        builder::SBReader* reader = nullptr;
        stage::Node* root = readRetained(bytes, reader);
        // The root is never added to a scene, so entering and leaving are called by hand, as a
        // pair.
        root->onEnter();
        static_cast<builder::SBAnimationManager*>(root->getUserObject())->runAnimationsForSequenceIdTweenDuration(0, 0.0f);
        actions->update(0.0f);
        const float frame = keyframes / 1000.0f / 100;
        // For 10,000 keys a frame is 0.1 s. The loop takes 101 steps, one more than the length
        // needs, so rounding cannot leave the sequence short of its last key.
        for (int f = 0; f <= 100; ++f) actions->update(frame);
        // Proves that the timeline was played through to its last keyframe; otherwise the time per
        // keyframe would mean nothing.
        if (root->getPositionX() != static_cast<float>(keyframes - 1)) std::abort();
        root->onExit();
        root->release();
        reader->release();
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["per_keyframe"] = benchmark::Counter(static_cast<double>(state.iterations()) * keyframes,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    stage::setLogMuted(false);
}
BENCHMARK(BM_PlayLongTimeline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
