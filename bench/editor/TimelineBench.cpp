// Action timelines:
//  - BM_TimelineStep: an action of 1,000 timelines of ten keyframes each (position,
//    rotation, scale and colour on 250 nodes), looping; one step(1/60) per iteration.
//    Reports us_per_timeline, microseconds per timeline per step.
//  - BM_NodeLoad: a node file of 500 nodes and 200 timelines made by the node file writer,
//    read (tree and animation) and released. Reports us_per_kb and file_kb.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/HeadlessDirector.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"
#include "support/editor/NodeFileWriter.h"

namespace {

using namespace editor::timeline;

// Ten keyframes, six frames apart, of the kind `kind` (0 position, 1 rotation, 2 scale,
// 3 colour), tweening.
Timeline* timelineBenchTimeline(int actionTag, int kind) {
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(actionTag);
    for (int k = 0; k < 10; ++k) {
        Frame* frame = nullptr;
        // As 7 and 13 share no factor, the ten keyframes get ten different values from 0 to 12,
        // and each tween has a real change to work out. For tag 1 they begin 1, 8, 2, 9.
        const float v = float((k * 7 + actionTag) % 13);
        switch (kind) {
            case 0: {
                auto* f = PositionFrame::create();
                f->setPosition(stage::Vec2(v, 2 * v));
                frame = f;
                break;
            }
            case 1: {
                auto* f = RotationFrame::create();
                f->setRotation(v * 10);
                frame = f;
                break;
            }
            case 2: {
                auto* f = ScaleFrame::create();
                f->setScale(1 + v / 10);
                frame = f;
                break;
            }
            // Takes kind 3 and whatever else is passed, so frame is not null when it is used
            // below.
            default: {
                auto* f = ColorFrame::create();
                // With v at most 12, alpha stays between 135 and 255 and v * 19 reaches at most
                // 228, so the casts to uint8_t do not wrap.
                f->setAlpha(uint8_t(255 - v * 10));
                f->setColor(stage::Color3B(uint8_t(v * 19), 128, uint8_t(255 - v * 19)));
                frame = f;
                break;
            }
        }
        // Gives frames 0, 6, ... 54, which lie inside the duration of 60 that both users of this
        // helper set on their action.
        frame->setFrameIndex(unsigned(k * 6));
        frame->setTween(true);
        timeline->addFrame(frame);
    }
    return timeline;
}

// `nodes` tagged nodes under a root and an action of `timelines` timelines cycling through
// the four kinds over them.
struct TimelineBenchScene {
    // The scene owns one reference to the root and one to the action. BM_TimelineStep clears the
    // autorelease pool while this object is still alive, and without these references the
    // destructor would release freed objects.
    stage::Node* root = nullptr;
    ActionTimeline* action = nullptr;

    TimelineBenchScene(int nodes, int timelines) {
        root = stage::Node::create();
        root->retain();
        for (int n = 0; n < nodes; ++n) {
            stage::Node* node = n % 5 == 0 ? stage::Sprite::create() : stage::Node::create();
            // Tags start at 1 and follow the order of creation. The timelines below address nodes
            // by these tags.
            node->setUserObject(ActionTimelineData::create(n + 1));
            root->addChild(node);
        }
        action = ActionTimeline::create();
        action->retain();
        action->setDuration(60);
        // Goes through the nodes once per kind. With 250 nodes and 1000 timelines, t = 0 to 249
        // are positions on tags 1 to 250, t = 250 is the rotation of tag 1 and t = 999 the colour
        // of tag 250, so each node ends up with one timeline of each kind.
        for (int t = 0; t < timelines; ++t) action->addTimeline(timelineBenchTimeline(t % nodes + 1, t / nodes % 4));
    }
    ~TimelineBenchScene() {
        action->release();
        root->release();
    }
};

void BM_TimelineStep(benchmark::State& state) {
    if (stage::bench::headlessDirector("bench_editor", 320, 240) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int timelines = int(state.range(0));
    TimelineBenchScene scene(250, timelines);
    // The action is bound to the tree and set playing before the loop, so this setup is not part
    // of the measured time.
    scene.action->startWithTarget(scene.root);
    scene.action->gotoFrameAndPlay(0);
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Only the step lies between the two clock readings, so the cost of the loop itself stays
        // out of the counter.
        scene.action->step(1.0f / 60);
        spent += std::chrono::steady_clock::now() - start;
    }
    const double us = std::chrono::duration<double, std::micro>(spent).count();
    state.counters["us_per_timeline"] = us / double(std::max<int64_t>(1, state.iterations())) / timelines;
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
}

struct NodeBenchFile {
    std::string path;
    size_t bytes = 0;
};

const NodeBenchFile& nodeBenchFile() {
    static const NodeBenchFile file = [] {
        NodeBenchFile out;
        char folder[] = "/tmp/stage-bench-nodes-XXXXXX";
        const std::string dir = mkdtemp(folder) != nullptr ? folder : "/tmp";
        // 500 nodes: 50 groups of ten (a group node, five plain nodes, four sprites).
        stage::Node* root = stage::Node::create();
        // The root has tag 0 and is one of the 500 nodes; the groups and their children take tags
        // 1 to 499.
        root->setUserObject(ActionTimelineData::create(0));
        int tag = 1;
        for (int g = 0; g < 50; ++g) {
            stage::Node* group = stage::Node::create();
            group->setUserObject(ActionTimelineData::create(tag++));
            group->setPosition(stage::Vec2(float(g * 6), float(g % 7 * 30)));
            root->addChild(group);
            // Group g has tag 10g + 1 and its children the tags after it. The last group is 491
            // and its children start at 492, so the tag limit ends it after 499 with eight
            // children instead of nine.
            for (int c = 0; c < 9 && tag < 500; ++c) {
                stage::Node* node = c < 5 ? stage::Node::create() : stage::Sprite::create();
                node->setUserObject(ActionTimelineData::create(tag++));
                node->setPosition(stage::Vec2(float(c * 3), float(c)));
                node->setScale(1.5f);
                node->setRotation(float(c * 10));
                node->setTag(c);
                group->addChild(node);
            }
        }
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(60);
        // Tags are the odd numbers 1 to 399, all of which exist in the tree, with the kind
        // changing from one to the next: tag 1 position, 3 rotation, 5 scale, 7 colour, 9 position
        // again.
        for (int t = 0; t < 200; ++t) action->addTimeline(timelineBenchTimeline(t * 2 + 1, t % 4));
        stage::test::NodeFileContent content;
        content.root = root;
        content.action = action;
        const std::string text = stage::test::writeNodeFile(content);
        out.path = dir + "/nodes.json";
        if (FILE* f = std::fopen(out.path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        out.bytes = text.size();
        // The tree and the action were not retained, so this can free them. It has to come after
        // writeNodeFile, which reads both through content.
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        return out;
    }();
    return file;
}

void BM_NodeLoad(benchmark::State& state) {
    if (stage::bench::headlessDirector("bench_editor", 320, 240) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const NodeBenchFile& file = nodeBenchFile();
    NodeReader* reader = NodeReader::getInstance();
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        stage::Node* root = reader->createNode(file.path);
        // Counts direct children, so 50 stands for the groups and not the whole tree. A null root
        // ends the expression early, and the animation is then not requested.
        const bool read = root != nullptr && root->getChildrenCount() == 50 &&
                          cache->loadAnimationActionWithContent(file.path, "")->getTimelines().size() == 200;
        // Drops the cached action so that the next iteration has to read the animation again.
        // Without this, later iterations could measure a cache lookup instead of a load.
        cache->removeAction(file.path);
        // root is not retained and must not be used past this point. The clock is still running,
        // so the release counts towards the load figure.
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        spent += std::chrono::steady_clock::now() - start;
        if (!read) {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    const double kb = double(file.bytes) / 1024.0;
    const double usPerIteration =
        std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_kb"] = usPerIteration / kb;
    state.counters["file_kb"] = kb;
    // Destroyed after a failed read too, since the loop is left with break, so later benchmarks do
    // not inherit these singletons.
    NodeReader::destroyInstance();
    ActionTimelineCache::destroyInstance();
    editor::GUIReader::destroyInstance();
}

// The argument arrives as state.range(0). At 1000 the 250 nodes get all four kinds; 250 would give
// position timelines alone.
BENCHMARK(BM_TimelineStep)->ArgName("timelines")->Arg(1000);
BENCHMARK(BM_NodeLoad)->Unit(benchmark::kMillisecond);

}  // namespace
