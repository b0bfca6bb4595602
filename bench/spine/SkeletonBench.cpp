// 100 animated skeletons on screen, each of 50 bones in a chain of short limbs and 50
// region slots (the first 25 on one page, the rest on a second), every one updated and
// drawn each frame through the director's renderer, headless. Reports per skeleton and
// frame:
//   update_us               the node's update (skeleton, animation state, world transforms)
//   draw_us                 its visit and the execution of its draw command, less the time
//                           inside the driver's buffer and draw calls (see DriverTime.cpp)
//   draw_calls_per_skeleton draw calls of the frame divided by the skeletons
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/spine/SkeletonAnimation.h"

#include "../support/DriverTime.h"
#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace stage;

// These counts set both the generated files and the per-skeleton division. Slot i hangs on bone
// b<i>, so kSlots must not exceed kBones, or a slot would name a bone the JSON lacks.
constexpr int kSkeletons = 100;
constexpr int kBones = 50;
constexpr int kSlots = 50;

// Writes two page images, an atlas and a skeleton JSON on the first call, then returns the same
// folder, so both benchmarks load identical data and file writing stays outside their timed loops.
std::string benchFolder() {
    static const std::string folder = [] {
        // mkdtemp overwrites the X's in place, so this must be a writable array. If it fails, the
        // files go straight into /tmp.
        char path[] = "/tmp/stage-bench-spine-XXXXXX";
        const std::string made = mkdtemp(path) != nullptr ? path : "/tmp";
        std::vector<unsigned char> pixels(64 * 64 * 4, 200);
        Image image;
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8);
        image.saveToFile(made + "/one.png", false);
        image.saveToFile(made + "/two.png", false);
        std::string atlas;
        // Each page is a 4 by 4 grid of 16-pixel regions filling its 64 x 64 image: region 6 sits
        // at x = 6 % 4 * 16 = 32, y = 6 / 4 * 16 = 16.
        for (const char* page : {"one", "two"}) {
            atlas += std::string("\n") + page + ".png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
            for (int i = 0; i < 16; ++i)
                atlas += std::string(page) + std::to_string(i) + "\n  rotate: false\n  xy: " + std::to_string(i % 4 * 16) +
                         ", " + std::to_string(i / 4 * 16) + "\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";
        }
        std::ofstream(made + "/bench.atlas") << atlas;

        std::string json = "{\"bones\":[{\"name\":\"b0\"}";
        // Bones b1 to b10 hang on b0 and each later one on the bone ten before it, giving limbs
        // such as b3, b13, b23, b33, b43. A parent is thus listed before its children.
        for (int i = 1; i < kBones; ++i)
            json += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(i < 10 ? 0 : i - 10) +
                    "\",\"x\":6,\"rotation\":" + std::to_string(i * 7 % 40) + ",\"length\":6}";
        json += "],\"slots\":[";
        std::string skin;
        for (int i = 0; i < kSlots; ++i) {
            const std::string name = "s" + std::to_string(i);
            json += std::string(i ? "," : "") + "{\"name\":\"" + name + "\",\"bone\":\"b" + std::to_string(i) +
                    "\",\"attachment\":\"a\"}";
            // The region names must match those in the atlas: slot 30 is in the second half and
            // takes "two" plus 30 % 16, so "two14".
            skin += std::string(i ? "," : "") + "\"" + name + "\":{\"a\":{\"name\":\"" + (i < kSlots / 2 ? "one" : "two") +
                    std::to_string(i % 16) + "\",\"width\":12,\"height\":12}}";
        }
        // "wave" lasts one second. Each bone turns to 20 degrees and back, the return along a
        // Bezier curve, while it slides by (2, 1), so both rotation and translation timelines are
        // evaluated.
        json += "],\"skins\":{\"default\":{" + skin + "}},\"animations\":{\"wave\":{\"bones\":{";
        for (int i = 0; i < kBones; ++i)
            json += std::string(i ? "," : "") + "\"b" + std::to_string(i) +
                    "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.5,\"angle\":20,\"curve\":[0.25,0,0.75,1]},"
                    "{\"time\":1,\"angle\":0}],\"translate\":[{\"time\":0,\"x\":0},{\"time\":1,\"x\":2,\"y\":1}]}";
        json += "}}}}";
        std::ofstream(made + "/bench.json") << json;
        return made;
    }();
    return folder;
}

double microseconds(bench::ThreadClock::time_point a, bench::ThreadClock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void BM_AnimatedSkeletons(benchmark::State& state) {
    Director* d = bench::headlessDirector("bench_spine", 960, 640);
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const std::string folder = benchFolder();
    std::vector<spine::SkeletonAnimation*> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        auto* node = spine::SkeletonAnimation::createWithFile((folder + "/bench.json").c_str(),
                                                               (folder + "/bench.atlas").c_str(), 1);
        if (node == nullptr) {
            state.SkipWithError("the skeleton did not load");
            return;
        }
        node->retain();
        // Ten columns of 96 by ten rows of 64 fill the 960 x 640 surface; skeleton 37 is centred
        // at (720, 224).
        node->setPosition(Vec2(static_cast<float>(i % 10 * 96 + 48), static_cast<float>(i / 10 * 64 + 32)));
        node->setAnimation(0, "wave", true);
        // Staggers the poses by a hundredth of a second each, so skeleton 50 starts half way
        // through the loop.
        node->update(static_cast<float>(i) / 100);
        nodes.push_back(node);
    }
    Renderer* renderer = d->getRenderer();
    // Runs one frame and adds its figures to the caller's totals. The nodes belong to no scene, so
    // they are updated and visited directly, without the director's main loop.
    auto frame = [&](double& updateUs, double& drawUs, double& calls) {
        auto start = bench::ThreadClock::now();
        for (auto* node : nodes) node->update(1.0f / 60);
        auto updated = bench::ThreadClock::now();
        // Both resets come before the visit, so the driver time and batch count read below cover
        // this frame's drawing alone.
        bench::resetDriverTime();
        renderer->clearDrawStats();
        // The dirty flag is passed down as if a parent had moved, though the nodes themselves stay
        // in place.
        for (auto* node : nodes) node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        renderer->clean();
        auto drawn = bench::ThreadClock::now();
        updateUs += microseconds(start, updated);
        // Driver time is in milliseconds: a span of 900 us with 0.25 ms in the driver adds 650 us.
        drawUs += microseconds(updated, drawn) - bench::driverMilliseconds() * 1000;
        calls += static_cast<double>(renderer->getDrawnBatches());
        // Waits for the pending GL work after the last clock reading, so it counts in neither
        // figure and does not pile up into the next frame.
        glFinish();
    };
    double updateUs = 0, drawUs = 0, calls = 0;
    // The page atlases grow over the first frames.
    for (int i = 0; i < 4; ++i) frame(updateUs, drawUs, calls);
    // Drops the warm-up frames from the totals, which are divided by the measured frames only.
    updateUs = drawUs = calls = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        frame(updateUs, drawUs, calls);
        frames++;
    }
    // With 50 frames the factor is 1 / 5000; no frames gives 0 instead of a division by zero.
    const double perSkeleton = frames > 0 ? 1.0 / static_cast<double>(frames * kSkeletons) : 0;
    state.counters["update_us"] = updateUs * perSkeleton;
    state.counters["draw_us"] = drawUs * perSkeleton;
    state.counters["draw_calls_per_skeleton"] = calls * perSkeleton;
    // Gives back the references taken at set-up; clearing the pool then drops the autoreleased
    // ones.
    for (auto* node : nodes) node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AnimatedSkeletons)->Unit(benchmark::kMillisecond);

// One skeleton's update alone, frame after frame: the update's own cost with its data in
// cache, for comparison with the figure above (where drawing 100 skeletons evicts it).
void BM_OneSkeletonUpdate(benchmark::State& state) {
    if (bench::headlessDirector("bench_spine", 960, 640) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const std::string folder = benchFolder();
    // Not retained: the loop clears no pool, so the autoreleased node lives until the clear after
    // it.
    auto* node = spine::SkeletonAnimation::createWithFile((folder + "/bench.json").c_str(), (folder + "/bench.atlas").c_str(), 1);
    if (node == nullptr) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    node->setAnimation(0, "wave", true);
    // Sixty iterations play the one-second animation once, so the time per iteration averages over
    // its poses.
    for (auto _ : state) node->update(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_OneSkeletonUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
