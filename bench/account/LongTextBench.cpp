// Long texts in the account kit: laid out in time proportional to their length.
//
// BM_LabelLongTextLayout/N: sizing a label of any number of lines, 300 points wide, to N
// bytes of one unbroken word ("EEE…", the worst case for line breaking), then drawing it.
// Target: time per byte (the "per_byte" rate) about the same for every N.
// BM_TipsPopupServerText/N: the tips popup of a login refusal (code 117) whose "tel" is
// N bytes, as a passport reply may carry it. Target: well under a frame (16 ms) for any N.
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/View.h"

#include "ComPlatfrom/kit/CairoLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace stage::account;

void BM_LabelLongTextLayout(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'E');
    cairo_surface_t* surface = Canvas::createSurface(300, 200);
    cairo_t* cr = stage::account::cairo_library::cairo_create(surface);
    for (auto _ : state) {
        auto label = Label::create(Rect(0, 0, 300, 0));
        label->setFont(Font::system(15));
        label->setNumberOfLines(0);
        label->setText(text);
        label->sizeToFit();
        benchmark::DoNotOptimize(label->bounds().size.height);
        Canvas canvas(cr);
        canvas.drawText(text, Font::system(15), Color::black(), Rect(0, 0, 300, 200), TextAlignment::Center, 0, false);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    stage::account::cairo_library::cairo_destroy(cr);
    stage::account::cairo_library::cairo_surface_destroy(surface);
}
BENCHMARK(BM_LabelLongTextLayout)->Arg(2000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_TipsPopupServerText(benchmark::State& state) {
    MainLoop::main().reset();
    MainLoop::main().setVirtualTime(true);
    Environment::shared().setScreenSize(Size(667, 375));
    auto view = View::create(Rect(0, 0, 667, 375));
    const std::string tel(static_cast<size_t>(state.range(0)), 'E');
    for (auto _ : state) CommonFunc::popupTipsView(view.get(), 117, tel);
    MainLoop::main().reset();
}
BENCHMARK(BM_TipsPopupServerText)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
