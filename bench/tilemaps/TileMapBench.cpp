// A 256 x 256 orthogonal map of 32-point tiles scrolled across a 960 x 640 window, a new
// position every frame, through the sprite tile layer (the whole layer is one batch) and
// the fast tile layer (only the visible cells get triangles), headless. Reports per frame:
//   frame_ms     the director's frame (CPU time of the main thread) plus the wait for the
//                rasterizer
//   engine_ms    the frame's visit and render in our code: their CPU time less the time
//                inside the driver's buffer, clear and draw calls (see DriverTime.cpp)
//   ns_per_tile  the median frame's engine part divided by the visible tiles
//   layer_ns_per_tile  the same for the map's own visit (culling, index array, commands),
//                without the director's fixed cost per frame
//   draw_calls   draw calls per frame
// and, for the fast layer with automatic vertex z, draws_per_row: draw calls per visible
// row (one command per distinct vertex z, which is one per row).
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/tilemaps/FastTMXLayer.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXMapInfo.h"
#include "stage/tilemaps/TMXTiledMap.h"

#include "../support/DriverTime.h"
#include "bench/support/HeadlessDirector.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace stage;

constexpr float kWidth = 960;
constexpr float kHeight = 640;
constexpr int kCells = 256;
constexpr int kTile = 32;

Director* director() {
    return bench::headlessDirector("bench_tilemaps", kWidth, kHeight);
}

// The map's folder: a 256 x 64 sheet of 8 x 2 tiles and the map text, which stays a string.
std::string mapFolder() {
    static const std::string folder = [] {
        char path[] = "/tmp/stage-bench-tilemaps-XXXXXX";
        const std::string made = mkdtemp(path) != nullptr ? path : "/tmp";
        std::vector<unsigned char> pixels(256 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const size_t x = i / 4 % 256, y = i / 4 / 256;
            pixels[i] = static_cast<unsigned char>(x);
            pixels[i + 1] = static_cast<unsigned char>(y * 4);
            pixels[i + 2] = 128;
            pixels[i + 3] = 255;
        }
        Image image;
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 256, 64, 8);
        image.saveToFile(made + "/sheet.png", false);
        return made;
    }();
    return folder;
}

std::string mapText(bool automaticZ) {
    std::string csv;
    for (int i = 0; i < kCells * kCells; ++i) csv += std::to_string(1 + (i * 7 + i / kCells) % 16) + (i + 1 < kCells * kCells ? "," : "");
    const std::string size = std::to_string(kCells);
    const std::string tile = std::to_string(kTile);
    return "<map orientation=\"orthogonal\" width=\"" + size + "\" height=\"" + size + "\" tilewidth=\"" + tile +
           "\" tileheight=\"" + tile + "\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"" + tile + "\" tileheight=\"" +
           tile + "\"><image source=\"sheet.png\"/></tileset><layer name=\"ground\" width=\"" + size + "\" height=\"" +
           size + "\">" + (automaticZ ? "<properties><property name=\"st_vertexz\" value=\"automatic\"/></properties>" : "") +
           "<data encoding=\"csv\">" + csv + "</data></layer></map>";
}

using BenchClock = bench::ThreadClock;
using WallClock = std::chrono::steady_clock;

struct PhaseStamps {
    BenchClock::time_point afterUpdate, afterVisit, afterDraw;
};
PhaseStamps g_stamps;

void listenToPhases(Director* d) {
    static const bool added = [d] {
        EventDispatcher* dispatcher = d->getEventDispatcher();
        auto stamp = [dispatcher](const char* name, BenchClock::time_point PhaseStamps::*field) {
            dispatcher->addEventListenerWithFixedPriority(
                EventListenerCustom::create(name, [field](EventCustom*) { g_stamps.*field = BenchClock::now(); }), 1);
        };
        stamp(Director::EVENT_AFTER_UPDATE, &PhaseStamps::afterUpdate);
        stamp(Director::EVENT_AFTER_VISIT, &PhaseStamps::afterVisit);
        stamp(Director::EVENT_AFTER_DRAW, &PhaseStamps::afterDraw);
        return true;
    }();
    (void)added;
}

double ms(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The map's parent: times the visit of its subtree in our code (driver calls excluded).
class TimedNode : public Node {
public:
    static TimedNode* create() {
        auto* node = new TimedNode();
        node->init();
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        const double driverBefore = bench::driverMilliseconds();
        const BenchClock::time_point start = BenchClock::now();
        Node::visit(renderer, parentTransform, parentFlags);
        lastMs = ms(start, BenchClock::now()) - (bench::driverMilliseconds() - driverBefore);
    }
    double lastMs = 0;
};

// 0 sprite layer, 1 fast layer, 2 fast layer with automatic vertex z.
void BM_ScrollingMap(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    listenToPhases(d);
    const std::string text = mapText(kind == 2);
    Node* map = kind == 0 ? static_cast<Node*>(TMXTiledMap::createWithXML(text, mapFolder()))
                          : static_cast<Node*>(experimental::TMXTiledMap::createWithXML(text, mapFolder()));
    if (map == nullptr || map->getChildrenCount() != 1) {
        state.SkipWithError("the map did not build");
        return;
    }
    TimedNode* parent = TimedNode::create();
    parent->addChild(map);
    d->getRunningScene()->addChild(parent);

    int64_t frameIndex = 0;
    double frameMs = 0, engineMs = 0;
    int64_t drawCalls = 0, visibleTiles = 0, visibleRows = 0, frames = 0;
    std::vector<double> nsPerTile, layerNsPerTile;
    auto frame = [&](bool counted) {
        // A new position every frame, within the map, never on a whole cell.
        const float range = kCells * kTile - kWidth - kTile;
        const float x = std::fmod(static_cast<float>(frameIndex) * 7.3f, range) + 0.5f;
        const float y = std::fmod(static_cast<float>(frameIndex) * 3.1f, kCells * kTile - kHeight - kTile) + 0.5f;
        frameIndex++;
        map->setPosition(Vec2(-x, -y));
        const int cols = static_cast<int>(std::ceil((x + kWidth) / kTile) - std::floor(x / kTile));
        const int rows = static_cast<int>(std::ceil((y + kHeight) / kTile) - std::floor(y / kTile));
        bench::advanceClock();
        bench::resetDriverTime();
        const WallClock::time_point wallStart = WallClock::now();
        d->mainLoop();
        glFinish();
        const double wall = std::chrono::duration<double, std::milli>(WallClock::now() - wallStart).count();
        const double engine = ms(g_stamps.afterUpdate, g_stamps.afterDraw) - bench::driverMilliseconds();
        if (!counted) return;
        frameMs += wall;
        engineMs += engine;
        drawCalls += d->getRenderer()->getDrawnBatches();
        visibleTiles += cols * rows;
        visibleRows += rows;
        nsPerTile.push_back(engine * 1e6 / (cols * rows));
        layerNsPerTile.push_back(parent->lastMs * 1e6 / (cols * rows));
        frames++;
    };
    frame(false);  // builds the quads and the buffers
    for (auto _ : state) frame(true);
    const double perFrame = frames > 0 ? 1.0 / static_cast<double>(frames) : 0;
    state.counters["frame_ms"] = frameMs * perFrame;
    state.counters["engine_ms"] = engineMs * perFrame;
    state.counters["draw_calls"] = static_cast<double>(drawCalls) * perFrame;
    state.counters["visible_tiles"] = static_cast<double>(visibleTiles) * perFrame;
    if (kind == 2) state.counters["draws_per_row"] = static_cast<double>(drawCalls) / static_cast<double>(visibleRows);
    auto median = [](std::vector<double>& values) {
        auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    if (!nsPerTile.empty()) {
        state.counters["ns_per_tile"] = median(nsPerTile);
        state.counters["layer_ns_per_tile"] = median(layerNsPerTile);
    }
    state.SetLabel(kind == 0 ? "sprite layer" : kind == 1 ? "fast layer" : "fast layer, automatic vertex z");
    parent->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
// The fast layer's own work per frame, alone: its draw with a new transform every call
// (visible cells, index array, index buffer upload, commands), the commands then dropped
// unrendered. ns_per_tile is the CPU time of one call divided by the visible tiles.
void BM_FastLayerCulling(benchmark::State& state) {
    Director* d = director();
    if (d == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    auto* map = experimental::TMXTiledMap::createWithXML(mapText(false), mapFolder());
    auto* layer = map != nullptr ? map->getLayer("ground") : nullptr;
    if (layer == nullptr) {
        state.SkipWithError("the map did not build");
        return;
    }
    Renderer* renderer = d->getRenderer();
    int64_t frameIndex = 0, tiles = 0;
    auto drawAt = [&] {
        const float x = std::fmod(static_cast<float>(frameIndex) * 7.3f, kCells * kTile - kWidth - kTile) + 0.5f;
        const float y = std::fmod(static_cast<float>(frameIndex) * 3.1f, kCells * kTile - kHeight - kTile) + 0.5f;
        frameIndex++;
        Mat4 transform;
        Mat4::createTranslation(Vec3(-x, -y, 0), &transform);
        layer->draw(renderer, transform, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->clean();
        tiles += static_cast<int64_t>((std::ceil((x + kWidth) / kTile) - std::floor(x / kTile)) *
                                      (std::ceil((y + kHeight) / kTile) - std::floor(y / kTile)));
    };
    drawAt();
    tiles = 0;
    int64_t calls = 0;
    const BenchClock::time_point start = BenchClock::now();
    for (auto _ : state) {
        drawAt();
        calls++;
    }
    const double elapsedNs = ms(start, BenchClock::now()) * 1e6;
    state.counters["visible_tiles"] = calls > 0 ? static_cast<double>(tiles) / static_cast<double>(calls) : 0;
    state.counters["ns_per_tile"] = tiles > 0 ? elapsedNs / static_cast<double>(tiles) : 0;
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_FastLayerCulling)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK(BM_ScrollingMap)->ArgName("layer")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
