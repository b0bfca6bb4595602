// The drawing nodes, headless through the director:
//   BM_DrawNodeBuild   adding N shapes (half thick segments, half dots) to a draw node
//   BM_DrawNodeFrame   a frame of the scene holding that node (one draw call expected)
//   BM_RenderTexture   a frame in which N moving sprites are drawn into an auto-drawing
//                      render texture that is then shown on the screen
// Each frame benchmark reports the draw calls of a frame beside its time.
#include "stage/foundation/Clock.h"
#include "stage/scene/Director.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"

#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace stage;

// Each benchmark first asks director() for the headless director and skips itself when there is
// none. Shapes and sprites are placed with a fixed random seed, so runs draw the same picture and
// can be compared. The frame benchmarks put their node in the shared running scene, render one
// frame before timing starts, and afterwards remove the node and render once more, so the next
// benchmark does not draw it too.
constexpr float kWidth = 256;
constexpr float kHeight = 256;

Director* director() {
        // The last argument 0 keeps a value already set in the environment. It has to be set
        // before the GL context exists, because Mesa's software rasterizer reads its thread count
        // at start-up.
        setenv("LP_NUM_THREADS", "2", 0);
    return stage::bench::headlessDirector("bench_drawing", kWidth, kHeight);
}

// Even indexes become segments and odd ones dots, so 10,000 shapes are 5,000 of each.
void addShapes(DrawNode* node, int count) {
    std::srand(7);
    for (int i = 0; i < count; ++i) {
        const Vec2 a(static_cast<float>(std::rand() % 256), static_cast<float>(std::rand() % 256));
        if (i % 2 == 0) {
            // Each offset is between -4 and 4, so segments stay short; an end may lie just outside
            // the 256 x 256 area or fall on its start.
            const Vec2 b(a.x + static_cast<float>(std::rand() % 9 - 4), a.y + static_cast<float>(std::rand() % 9 - 4));
            node->drawSegment(a, b, 1.5f, Color4F(0.2f, 0.8f, 0.4f, 1));
        } else {
            node->drawDot(a, 2, Color4F(0.9f, 0.3f, 0.1f, 1));
        }
    }
}

void BM_DrawNodeBuild(benchmark::State& state) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int shapes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DrawNode* node = DrawNode::create();
        addShapes(node, shapes);
        // Reading the vertex count gives the loop a result that the compiler must keep.
        benchmark::DoNotOptimize(node->getVertexCount());
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_DrawNodeBuild)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DrawNodeFrame(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    DrawNode* node = DrawNode::create();
    addShapes(node, static_cast<int>(state.range(0)));
    d->getRunningScene()->addChild(node);
    bench::finishedFrame(d);  // enters the node
    int64_t calls = 0;
    // Only the last frame's count is kept; the node does not change between frames.
    for (auto _ : state) calls = bench::finishedFrame(d);
    state.counters["draw_calls"] = static_cast<double>(calls);
    state.counters["vertices"] = node->getVertexCount();
    node->removeFromParent();
    bench::finishedFrame(d);
}
BENCHMARK(BM_DrawNodeFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenderTexture(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    // The benchmark function is entered again for each sprite count and trial run, so the texture
    // is made on the first entry only and then reused.
    static Texture2D* texture = [d] {
        std::vector<unsigned char> pixels(16 * 16 * 4, 200);
        auto* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
        Texture2D* made = d->getTextureCache()->addImage(image, "bench:drawing16");
        image->release();
        return made;
    }();
    const int count = static_cast<int>(state.range(0));
    RenderTexture* target = RenderTexture::create(static_cast<int>(kWidth), static_cast<int>(kHeight));
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setPosition(Vec2(kWidth / 2, kHeight / 2));
    std::srand(11);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < count; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Children draw with the render texture's transform: offset back to the window.
        sprite->setPosition(static_cast<float>(std::rand() % 256) - kWidth / 2,
                            static_cast<float>(std::rand() % 256) - kHeight / 2);
        target->addChild(sprite);
        // These plain pointers hold no reference; they stay valid because the sprites remain
        // children of the target until after the loop.
        sprites.push_back(sprite);
    }
    d->getRunningScene()->addChild(target);
    bench::finishedFrame(d);
    int64_t calls = 0;
    int tick = 0;
    for (auto _ : state) {
        // The first frame steps right and the next one left, so x goes 10, 11, 10 and sprites
        // never drift out of the texture, however many iterations run.
        const float step = (++tick % 2) ? 1.0f : -1.0f;
        for (Sprite* sprite : sprites) sprite->setPosition(sprite->getPosition() + Vec2(step, 0));
        calls = bench::finishedFrame(d);
    }
    state.counters["draw_calls"] = static_cast<double>(calls);
    state.counters["sprites"] = count;
    target->removeFromParent();
    bench::finishedFrame(d);
}
BENCHMARK(BM_RenderTexture)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
