// Frames of a list of 1,000 items scrolled by a flick's inertia.
//
// BM_ListInertiaFrame: a 300 x 600 vertical list of 1,000 items (40-point rows, each a
// nine-slice panel holding a coloured text-sized block). Each iteration flicks the list
// with injected touches and runs 120 frames of its inertia; the counters give the list's
// update and the frame's visit and draw per frame. Items off screen are still visited
// (the widgets draw what the layout clips), so the visit cost grows with the item count.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/ui/ListView.h"

#include "bench/support/HeadlessDirector.h"
#include "PanelFrame.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using namespace stage;
using ui::Layout;
using ui::ListView;

constexpr float kWidth = 960;
constexpr float kHeight = 640;
constexpr int kFrames = 120;

class Finger {
public:
    void send(EventTouch::EventCode code, float x, float y) {
        _touch.setTouchInfo(0, x, kHeight - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(std::vector<Touch*>{&_touch});
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

private:
    Touch _touch;
};

void BM_ListInertiaFrame(benchmark::State& state) {
    Director* d = stage::bench::headlessDirector("bench_ui", kWidth, kHeight);
    if (!d) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    ListView* list = ListView::create();
    list->setContentSize(Size(300, 600));
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    list->setItemsMargin(2);
    for (int i = 0; i < count; ++i) {
        Layout* item = Layout::create();
        item->setContentSize(Size(280, 40));
        item->setBackGroundImageScale9Enabled(true);
        item->setBackGroundImage(stage::bench::panelFrame(), ui::Widget::TextureResType::PLIST);
        item->setBackGroundImageCapInsets(Rect(12, 12, 24, 24));
        Layout* text = Layout::create();  // stands for the item's text line
        text->setContentSize(Size(120, 14));
        text->setPosition(Vec2(16, 13));
        text->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        text->setBackGroundColor(Color3B(230, 230, 230));
        item->addChild(text);
        list->pushBackCustomItem(item);
    }
    d->getRunningScene()->addChild(list);
    list->unscheduleUpdate();  // stepped by hand below, to time it apart from the frame

    const float dt = 1.0f / 60.0f;
    double updateSeconds = 0;
    double frameSeconds = 0;
    auto frame = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        list->update(dt);
        const auto t1 = std::chrono::steady_clock::now();
        stage::bench::advanceClock();
        d->mainLoop();
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        frameSeconds += std::chrono::duration<double>(t2 - t1).count();
    };
    frame();
    Finger finger;
    for (auto _ : state) {
        state.PauseTiming();
        list->jumpToTop();
        // Upwards by 300 points over three frames: past the 1000 points/s cap.
        finger.send(EventTouch::EventCode::BEGAN, 150, 100);
        for (int i = 1; i <= 3; ++i) {
            finger.send(EventTouch::EventCode::MOVED, 150, 100.0f + 100.0f * static_cast<float>(i));
            list->update(dt);
        }
        finger.send(EventTouch::EventCode::ENDED, 150, 400);
        updateSeconds = frameSeconds = 0;
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) frame();
        state.PauseTiming();
        state.counters["update_us_per_frame"] += updateSeconds * 1e6 / kFrames;
        state.counters["visit_draw_us_per_frame"] += frameSeconds * 1e6 / kFrames;
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["update_us_per_frame"] /= runs;
    state.counters["visit_draw_us_per_frame"] /= runs;
    state.counters["items"] = count;
    state.counters["draw_calls"] = static_cast<double>(d->getRenderer()->getDrawnBatches());
    list->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ListInertiaFrame)->ArgName("n")->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
