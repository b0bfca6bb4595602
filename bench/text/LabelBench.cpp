// Labels at work, headless:
//   BM_LongLabelSetString  a new string on a long wrapped TrueType label (about 2,000
//                          characters): the layout and the quads, per string set.
//   BM_CounterLabelsFrame  1,000 short TrueType labels whose texts change every frame,
//                          as score counters do: whole director frames, reporting the
//                          frame time (wall, ms) and the draw calls per frame (one per
//                          label page: the labels cannot share a draw call).
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/text/Label.h"

#include "bench/support/HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace stage;

Director* director() { return bench::headlessDirector("bench_text", 960, 640); }

// Words of 2 to 9 letters, `count` characters in all.
std::string longText(int count, char first) {
    std::string text;
    int word = 0;
    while (static_cast<int>(text.size()) < count) {
        text += static_cast<char>(first + word % 20);
        ++word;
        if (word % (2 + word % 8) == 0) text += ' ';
    }
    return text;
}

void BM_LongLabelSetString(benchmark::State& state) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    Label* label = Label::createWithTTF(longText(2000, 'a'), SystemFont::systemFontFile(), 16, Size::ZERO);
    if (label == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    label->retain();
    label->setMaxLineWidth(600);
    // Both texts' glyphs are in the atlas before timing: this is layout, not rendering.
    const std::string texts[2] = {longText(2000, 'a'), longText(2000, 'c')};
    label->setString(texts[1]);
    label->getContentSize();
    int i = 0;
    for (auto _ : state) {
        label->setString(texts[i++ & 1]);
        benchmark::DoNotOptimize(label->getContentSize());
    }
    state.counters["letters"] = static_cast<double>(label->getStringLength());
    label->release();
}

void BM_CounterLabelsFrame(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Scene* scene = d->getRunningScene();
    std::vector<Label*> labels;
    labels.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Label* label = Label::createWithTTF("0", SystemFont::systemFontFile(), 12);
        if (label == nullptr) {
            state.SkipWithError("no font");
            return;
        }
        label->setPosition(Vec2(static_cast<float>(20 + (i % 25) * 38), static_cast<float>(20 + (i / 25) * 15)));
        scene->addChild(label);
        labels.push_back(label);
    }

    // One frame renders the digits' glyphs into the shared atlas before timing.
    bench::advanceClock();
    d->mainLoop();

    int64_t frames = 0;
    int64_t drawCalls = 0;
    double frameMs = 0;
    int score = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ++score;
        for (int i = 0; i < count; ++i) labels[static_cast<size_t>(i)]->setString(std::to_string(score * 7 + i));
        bench::advanceClock();
        d->mainLoop();
        frameMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        drawCalls += d->getRenderer()->getDrawnBatches();
        ++frames;
    }
    for (Label* label : labels) label->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();

    state.counters["labels"] = count;
    state.counters["frame_ms"] = frames > 0 ? frameMs / static_cast<double>(frames) : 0;
    state.counters["draw_calls"] = frames > 0 ? static_cast<double>(drawCalls) / static_cast<double>(frames) : 0;
}

}  // namespace

BENCHMARK(BM_LongLabelSetString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CounterLabelsFrame)->Arg(1000)->Unit(benchmark::kMillisecond);
