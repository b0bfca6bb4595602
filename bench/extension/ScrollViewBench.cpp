// The scroll and table views' costs.
//
// BM_TableScrollPass: one frame's visibility pass of a table of 10,000 cells of height 40
// in a 400-high view scrolled by 7 points per frame (runs of 2,000 frames from the top);
// the counter cells_created is how many cells the data source had to make in all, the
// rest coming from dequeueCell.
// BM_ClippingScrollViewFrame: one frame of a running scene holding a clipping scroll view
// over 500 sprites.
#include "stage/extension/ScrollView.h"
#include "stage/extension/TableView.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/platform/Image.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"

#include "bench/support/HeadlessDirector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace stage;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;

constexpr float kScreenWidth = 960;
constexpr float kScreenHeight = 640;

class BenchCells : public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(300, 40); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        if (TableViewCell* cell = table->dequeueCell()) return cell;
        created++;
        return TableViewCell::create();
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return 10000; }
    long created = 0;
};

void BM_TableScrollPass(benchmark::State& state) {
    if (!bench::headlessDirector("bench_extension", kScreenWidth, kScreenHeight)) return state.SkipWithError("no GL");
    BenchCells cells;
    TableView* table = TableView::create(&cells, Size(300, 400));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->retain();
    const Vec2 top = table->getContentOffset();
    int frame = 0;
    for (auto _ : state) {
        if (frame == 2000) {
            frame = 0;
            state.PauseTiming();
            table->setContentOffset(top);
            state.ResumeTiming();
        }
        table->setContentOffset(top + Vec2(0, 7.0f * static_cast<float>(++frame)));
    }
    state.counters["cells_created"] = static_cast<double>(cells.created);
    table->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TableScrollPass);

void BM_ClippingScrollViewFrame(benchmark::State& state) {
    Director* director = bench::headlessDirector("bench_extension", kScreenWidth, kScreenHeight);
    if (!director) return state.SkipWithError("no GL");
    Image* image = new Image();
    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench-scroll-sprite");
    image->release();
    ScrollView* view = ScrollView::create(Size(600, 400), nullptr);
    view->setPosition(Vec2(100, 100));
    view->setContentSize(Size(1200, 800));
    for (int i = 0; i < 500; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(Vec2(static_cast<float>(i % 25) * 48 + 8, static_cast<float>(i / 25) * 40 + 8));
        view->addChild(sprite);
    }
    director->getRunningScene()->addChild(view);
    for (auto _ : state) {
        bench::advanceClock();
        director->mainLoop();
    }
    glFinish();
    view->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ClippingScrollViewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
