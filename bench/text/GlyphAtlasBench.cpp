// Rendering and packing the 189-character ASCII glyph set of DejaVu Sans at 50 pixels into
// a fresh atlas: plain coverage, outlined (two channels) and distance fields. Reports the
// cost per glyph; each iteration includes making the atlas's first page and the uploads.
#include <benchmark/benchmark.h>

#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/renderer/GLDriverQuery.h"
#include "stage/text/Font.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontFreeType.h"

#include <cstdlib>
#include <string>

namespace {

using namespace stage;

bool ensureContext() {
    static HeadlessGLContext* context = [] {
        setenv("LP_NUM_THREADS", "2", 0);
        auto* made = new HeadlessGLContext();
        if (!made->init(16, 16)) {
            delete made;
            return static_cast<HeadlessGLContext*>(nullptr);
        }
        installGLDriverQuery();
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance();
        return made;
    }();
    return context != nullptr && context->makeCurrent();
}

constexpr int kSize = 50;

void packGlyphSet(benchmark::State& state, bool distanceField, int outline) {
    if (!ensureContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string file = SystemFont::systemFontFile();
    std::u16string glyphs;
    StringUtils::UTF8ToUTF16(Font::_glyphASCII, glyphs);
    // Keeps the font file's bytes cached, as a running game's labels do.
    FontFreeType* keeper = FontFreeType::create(file, 12, GlyphCollection::DYNAMIC, nullptr);
    if (!keeper) {
        state.SkipWithError("no font");
        return;
    }
    for (auto _ : state) {
        FontFreeType* font =
            FontFreeType::create(file, kSize, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        FontAtlas* atlas = font->createFontAtlas();
        atlas->prepareLetterDefinitions(glyphs);
        benchmark::DoNotOptimize(atlas->getCurrentPageData());
        atlas->release();
    }
    keeper->release();
    const double glyphCount = static_cast<double>(glyphs.size());
    state.counters["per_glyph"] = benchmark::Counter(glyphCount, benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyphs.size()));
}

void BM_GlyphSetPlain(benchmark::State& state) { packGlyphSet(state, false, 0); }
void BM_GlyphSetOutline(benchmark::State& state) { packGlyphSet(state, false, 2); }
void BM_GlyphSetDistanceField(benchmark::State& state) { packGlyphSet(state, true, 0); }

}  // namespace

BENCHMARK(BM_GlyphSetPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphSetOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphSetDistanceField)->Unit(benchmark::kMillisecond);
