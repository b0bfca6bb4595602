// UI files: a layout of 500 widgets (100 panels, each with an image view, a button
// without title, a text of eight characters and a loading bar; one shared 32 x 32
// texture) read and released, as JSON and packed by the test writer. Reports:
//   us_per_kb  microseconds per KB of the file
//   file_kb    the file's size
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/HeadlessDirector.h"
#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/ui/Widget.h"
#include "support/editor/CsbWriter.h"

namespace {

// Times how long one widget layout takes to load and be released when it is stored as JSON and
// when it is packed. Small string helpers nest into each other to form the layout text, which is
// packed and written once, next to the image it refers to, and then kept in a static for both
// forms. The form decides which reader method is called and which file size the time is divided
// by. An iteration checks the number of panels before it clears the autorelease pool, because the
// widgets may be gone afterwards.
enum class UiBenchForm { Json, Csb };

// The path is a bare file name, unlike a full path from the temporary directory. uiBenchFiles
// saves tile.png in the same directory as the two layout files.
std::string uiBenchRecord(const char* key) {
    return std::string("\"") + key + "\":{\"path\":\"tile.png\",\"plist\":\"\",\"resourceType\":0}";
}

// The arguments are inserted as they are: options is a member list without braces, children a list
// of nodes already joined by commas. Leaving children out gives an empty array.
std::string uiBenchNode(const std::string& className, const std::string& options, const std::string& children = "") {
    return "{\"classname\":\"" + className + "\",\"options\":{" + options + "},\"children\":[" + children + "]}";
}

std::string uiBenchJson() {
    std::string panels;
    for (int p = 0; p < 100; ++p) {
        // Lays the panels out in ten columns and ten rows. Panel 57 is at x = 7 * 30 = 210 and y =
        // 5 * 24 = 120. As a panel is 30 by 24, they touch without overlapping and fill 300 by 240
        // of the 320 by 240 root.
        const std::string at = "\"x\":" + std::to_string(p % 10 * 30) + ",\"y\":" + std::to_string(p / 10 * 24);
        // Four widgets in each panel make 100 * (1 + 4) = 500, not counting the root.
        const std::string children =
            uiBenchNode("ImageView", "\"name\":\"image\",\"x\":4,\"y\":4," + uiBenchRecord("fileNameData")) + "," +
            uiBenchNode("Button", "\"name\":\"button\",\"x\":12,\"y\":4," + uiBenchRecord("normalData")) + "," +
            uiBenchNode("Label", "\"name\":\"text\",\"x\":4,\"y\":16,\"text\":\"Score 42\",\"fontSize\":10") + "," +
            uiBenchNode("LoadingBar", "\"name\":\"bar\",\"x\":20,\"y\":16,\"percent\":60," + uiBenchRecord("textureData"));
        panels += (p ? "," : "") + uiBenchNode("Panel", at + ",\"name\":\"panel" + std::to_string(p) +
                                                           "\",\"width\":30,\"height\":24,\"colorType\":1",
                                               children);
    }
    return "{\"version\":\"1.0.0.0\",\"designWidth\":320,\"designHeight\":240,\"textures\":[],\"widgetTree\":" +
           uiBenchNode("Panel", "\"name\":\"root\",\"width\":320,\"height\":240", panels) + "}";
}

struct UiBenchFiles {
    std::string json;
    std::string csb;
    size_t jsonBytes = 0;
    size_t csbBytes = 0;
    bool ok = false;
};

void writeUiBenchFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

const UiBenchFiles& uiBenchFiles() {
    static const UiBenchFiles files = [] {
        UiBenchFiles out;
        // Must be a writable array, since mkdtemp puts the name it generates into it.
        char path[] = "/tmp/stage-bench-ui-XXXXXX";
        const std::string dir = mkdtemp(path) != nullptr ? path : "/tmp";
        std::vector<unsigned char> pixels(32 * 32 * 4, 180);
        stage::Image image;
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 32, 8, false);
        image.saveToFile(dir + "/tile.png", false);
        const std::string json = uiBenchJson();
        std::string packed;
        // The flag asks for an uncompressed body, so the packed figure contains no inflation.
        out.ok = stage::test::packJson(json, false, packed);
        out.json = dir + "/bench.json";
        out.csb = dir + "/bench.csb";
        writeUiBenchFile(out.json, json);
        writeUiBenchFile(out.csb, packed);
        out.jsonBytes = json.size();
        out.csbBytes = packed.size();
        return out;
    }();
    return files;
}

void BM_UiLoad(benchmark::State& state, UiBenchForm form) {
    if (stage::bench::headlessDirector("bench_editor", 320, 240) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const UiBenchFiles& files = uiBenchFiles();
    if (!files.ok) {
        state.SkipWithError("the test writer could not pack the file");
        return;
    }
    editor::GUIReader* reader = editor::GUIReader::getInstance();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Both branches start from a path, so reading the file from disk is part of the time for
        // either form.
        stage::ui::Widget* root = form == UiBenchForm::Json ? reader->widgetFromJsonFile(files.json.c_str())
                                                            : reader->widgetFromBinaryFile(files.csb.c_str());
        // Looks at the direct children of the root, which are the panels; a widget missing inside
        // a panel would not be noticed here.
        const bool read = root != nullptr && root->getChildrenCount() == 100;
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        // Stops the clock after the pool is cleared, so the figure covers the release as well as
        // the load.
        spent += std::chrono::steady_clock::now() - start;
        if (!read) {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    const double kb = double(form == UiBenchForm::Json ? files.jsonBytes : files.csbBytes) / 1024.0;
    const double usPerIteration =
        std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_kb"] = usPerIteration / kb;
    state.counters["file_kb"] = kb;
    // Both singletons are removed so that the next form does not start with state left by this
    // one.
    editor::ActionManagerEx::destroyInstance();
    editor::GUIReader::destroyInstance();
}

BENCHMARK_CAPTURE(BM_UiLoad, format:json, UiBenchForm::Json)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UiLoad, format:csb, UiBenchForm::Csb)->Unit(benchmark::kMillisecond);

}  // namespace
