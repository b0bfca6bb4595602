// The armature runtime: an armature of 200 bones (20 chains of 10), every bone with a skin
// from one 64 x 64 sprite sheet and a track of 10 keyframes in a looped movement of 40
// frames, on a headless 960 x 640 view. Reports, per bone and frame:
//   us_per_bone  BM_ArmatureUpdate: Armature::update(1/60) (controller, tweens, bone
//                transforms, skins); BM_ArmatureDraw: the armature's visit and draw into the
//                renderer's queue and the queue's execution, less the time inside the
//                driver's buffer and draw calls (see DriverTime.cpp)
//   draw_calls   BM_ArmatureDraw: draw calls of one rendered frame of the armature
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "../support/DriverTime.h"
#include "bench/support/HeadlessDirector.h"
#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

namespace {

using namespace stage;

// The figure is described in code, registered once under a fixed name and then instantiated by
// runtimeArmature for each benchmark run. The armature is never added to a scene: the benchmarks
// call update and visit on it directly, which lets them put their own clock around just the part
// they report. Both divide the summed time by frames and bones, and both release the armature and
// clear the pool at the end.
constexpr int kChains = 20;
constexpr int kChainLength = 10;
constexpr int kKeys = 10;
constexpr int kMovementFrames = 40;
constexpr const char* kRuntimeFigure = "bench_runtime";

// 16 parts of 16 x 16 pixels on one sheet: "part0.png" to "part15.png".
void addPartSheet() {
    std::vector<unsigned char> pixels(64 * 64 * 4, 180);
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8);
    // All skins are cut from this one texture, so they never differ in texture when drawn.
    Texture2D* sheet = Director::getInstance()->getTextureCache()->addImage(image, "bench_runtime_sheet");
    image->release();
    // Cells are numbered row by row, four to a row: part 6 starts at x = 6 % 4 * 16 = 32, y = 6 /
    // 4 * 16 = 16.
    for (int i = 0; i < 16; ++i)
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(sheet, Rect(float(i % 4 * 16), float(i / 4 * 16), 16, 16)),
            "part" + std::to_string(i) + ".png");
}

void registerRuntimeFigure() {
    // Benchmark functions are entered several times in one process, and the registered data stays
    // in the shared managers, so later calls have nothing to do.
    static bool registered = false;
    if (registered) return;
    registered = true;
    addPartSheet();
    auto* armature = editor::ArmatureData::create();
    armature->name = kRuntimeFigure;
    armature->version = 0.3f;
    auto* movement = editor::MovementData::create();
    movement->name = "sway";
    movement->duration = kMovementFrames;
    movement->loop = true;
    for (int chain = 0; chain < kChains; ++chain) {
        for (int link = 0; link < kChainLength; ++link) {
            // Numbers bones through all chains: chain 3, link 4 is b34 with parent b33. The first
            // link of each chain has no parent.
            const int index = chain * kChainLength + link;
            auto* bone = editor::BoneData::create();
            bone->name = "b" + std::to_string(index);
            if (link > 0) bone->parent = "b" + std::to_string(index - 1);
            // Chain roots spread from x = 30 to 19 * 45 + 30 = 885, within the 960 wide view; the
            // other links sit 12 from their parent.
            bone->x = link == 0 ? float(chain * 45 + 30) : 12.0f;
            bone->y = link == 0 ? 320.0f : 0.0f;
            auto* skin = editor::SpriteDisplayData::create();
            // Must match the names made in addPartSheet; the remainder keeps it within part0 to
            // part15, so b34 uses part2.png.
            skin->name = "part" + std::to_string(index % 16) + ".png";
            bone->addDisplayData(skin);
            armature->addBoneData(bone);

            auto* track = editor::MovementBoneData::create();
            track->boneName = bone->name;
            for (int k = 0; k < kKeys; ++k) {
                auto* key = editor::FrameData::create();
                // Multiplying before the integer division spreads the keys over the whole
                // movement: 0, 4, 8, 13, 17, 21, 26, 30, 34, 39. The last key lands on the last of
                // the 40 frames.
                key->frameIndex = k * (kMovementFrames - 1) / (kKeys - 1);
                // The pose values mix in the bone's index or link so that neighbouring bones move
                // differently, yet stay small: x is 0 to 2, y is -2 to 2.
                key->x = float((k + index) % 3);
                key->y = float((k * 7 + index) % 5) - 2.0f;
                key->skewX = key->skewY = 0.05f * float((k + link) % 4);
                key->scaleX = key->scaleY = 1.0f + 0.02f * float(k % 3);
                key->easing = k % 2;  // linear and sine-in spans
                track->addFrameData(key);
            }
            movement->addMovementBoneData(track);
        }
    }
    auto* animation = editor::AnimationData::create();
    animation->name = kRuntimeFigure;
    animation->addMovement(movement);
    // Both go in under the same name, the one runtimeArmature passes to Armature::create.
    editor::ArmatureDataManager::getInstance()->addArmatureData(kRuntimeFigure, armature);
    editor::ArmatureDataManager::getInstance()->addAnimationData(kRuntimeFigure, animation);
}

// The figure playing its movement, retained; null without GL.
editor::Armature* runtimeArmature(benchmark::State& state) {
    if (bench::headlessDirector("bench_editor", 960, 640) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return nullptr;
    }
    registerRuntimeFigure();
    editor::Armature* armature = editor::Armature::create(kRuntimeFigure);
    // The benchmark's argument is the divisor of the time per bone, so the built figure must
    // really have that many bones, 20 * 10 = 200.
    if (armature == nullptr || armature->getBoneDic().size() != ssize_t(state.range(0))) {
        state.SkipWithError("the armature was not built");
        return nullptr;
    }
    // The reference belongs to the caller, which releases it after its loop. On a null return the
    // run is already marked as skipped and the caller only has to leave.
    armature->retain();
    armature->getAnimation()->play("sway", 0);
    return armature;
}

double runtimeMicroseconds(bench::ThreadClock::time_point a, bench::ThreadClock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void BM_ArmatureUpdate(benchmark::State& state) {
    editor::Armature* armature = runtimeArmature(state);
    if (armature == nullptr) return;
    // Untimed updates let the movement get going, so that first-time work stays out of the
    // average.
    for (int i = 0; i < 10; ++i) armature->update(1.0f / 60);
    double us = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto start = bench::ThreadClock::now();
        armature->update(1.0f / 60);
        us += runtimeMicroseconds(start, bench::ThreadClock::now());
        frames++;
    }
    // With 1,000 frames taking 100,000 microseconds together, this is 100,000 / (1,000 * 200) =
    // 0.5. The test for zero frames avoids a division by zero.
    state.counters["us_per_bone"] = frames > 0 ? us / double(frames * state.range(0)) : 0;
    armature->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ArmatureUpdate)->ArgName("bones")->Arg(kChains * kChainLength)->Unit(benchmark::kMicrosecond);

void BM_ArmatureDraw(benchmark::State& state) {
    editor::Armature* armature = runtimeArmature(state);
    if (armature == nullptr) return;
    Renderer* renderer = Director::getInstance()->getRenderer();
    double us = 0;
    double calls = 0;
    int64_t frames = 0;
    // Used for warm-up and measurement alike. It adds to us and calls by reference, which is why
    // both are set back to zero after the warm-up.
    auto frame = [&] {
        // The pose changes every frame, as in a game; the update is not timed here.
        armature->update(1.0f / 60);
        // Driver time and draw statistics both accumulate, so they are cleared before the clock
        // starts and cover this frame only.
        bench::resetDriverTime();
        renderer->clearDrawStats();
        const auto start = bench::ThreadClock::now();
        armature->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        renderer->clean();
        // Driver time comes in milliseconds and is scaled to match: 300 microseconds measured with
        // 0.12 ms in the driver leave 180.
        us += runtimeMicroseconds(start, bench::ThreadClock::now()) - bench::driverMilliseconds() * 1000;
        calls += double(renderer->getDrawnBatches());
        // Waits for the GL work after the clock was read, so one frame's leftover drawing does not
        // run into the next frame's time.
        glFinish();
    };
    for (int i = 0; i < 4; ++i) frame();  // buffers grow to their size
    us = calls = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    state.counters["us_per_bone"] = frames > 0 ? us / double(frames * state.range(0)) : 0;
    state.counters["draw_calls"] = frames > 0 ? calls / double(frames) : 0;
    armature->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ArmatureDraw)->ArgName("bones")->Arg(kChains * kChainLength)->Unit(benchmark::kMicrosecond);

}  // namespace
