// Scene files: a scene of 1,000 game objects (10 under the root, 9 under each of those, 10
// under each of those: depth 4 with the root), each with an attribute component reading
// one shared small file and every tenth with a sprite render component of one cached
// image, read and released, as JSON and packed by the test writer. Reports:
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
#include "stage/editor/scene/SceneReader.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "support/editor/CsbWriter.h"

namespace {

// Times how long one scene takes to load and be released when it is stored as JSON and when it is
// packed. The first call builds the scene text, packs it, and writes both files beside the tile
// image and the attribute file; later calls reuse them through a function-local static. The form
// given to the benchmark picks the path handed to the reader and the byte count that the time is
// divided by. An iteration loads the tree, counts its nodes against the expected total and clears
// the autorelease pool, so the release is inside the measured time.
enum class SceneBenchForm { Json, Csb };

// Has to match the loops of sceneBenchJson: 10 + 10 * 9 + 10 * 9 * 10 = 1000. The node check in
// BM_SceneLoad is derived from it, so changing one side alone makes the benchmark stop with an
// error.
constexpr int kSceneBenchObjects = 1000;

// Members laid out for the packed positions: class at 1, children at 12, components at 13.
std::string sceneBenchObject(int index, const std::string& dir, const std::string& children) {
    // The directory is pasted into the JSON text without escaping, so it must not contain quotes
    // or backslashes.
    std::string components = "{\"__type\":\"A\",\"classname\":\"STComAttribute\",\"name\":\"\",\"fileData\":"
                             "{\"path\":\"" + dir + "/values.json\",\"plistFile\":\"\",\"resourceType\":0}}";
    // Indices run from 1 to 1000, so this picks 10, 20, ... 1000: the 100 sprites that the node
    // check expects.
    if (index % 10 == 0) {
        components += ",{\"__type\":\"R\",\"classname\":\"STSprite\",\"name\":\"\",\"__slot\":0,\"fileData\":"
                      "{\"path\":\"" + dir + "/tile.png\",\"plistFile\":\"\",\"resourceType\":0},\"loop\":0,"
                      "\"selectedactionname\":\"\"}";
    }
    // Counting from 0 at __type, layerdepth takes position 11. Adding or dropping a member before
    // gameobjects would shift both arrays away from their packed positions.
    return "{\"__type\":\"GameObject\",\"classname\":\"STNode\",\"name\":\"obj\",\"objecttag\":" +
           std::to_string(index) + ",\"x\":" + std::to_string(index % 37) + ",\"y\":" + std::to_string(index % 23) +
           ",\"visible\":1,\"zorder\":" + std::to_string(index % 5) +
           ",\"scalex\":1,\"scaley\":1,\"rotation\":0,\"layerdepth\":0,\"gameobjects\":[" + children +
           "],\"components\":[" + components + "]}";
}

// A parent takes its index before its children but is written after them, because their text is
// one of its arguments. The first top object is 1, its first middle object 2 with leaves 3 to 12,
// the next middle object 13. One top object uses 1 + 9 * 11 = 100 indices, so the second is 101.
std::string sceneBenchJson(const std::string& dir) {
    int index = 0;
    std::string top;
    for (int a = 0; a < 10; ++a) {
        const int topIndex = ++index;
        std::string mids;
        for (int b = 0; b < 9; ++b) {
            const int midIndex = ++index;
            std::string leaves;
            for (int c = 0; c < 10; ++c) leaves += (c ? "," : "") + sceneBenchObject(++index, dir, "");
            mids += (b ? "," : "") + sceneBenchObject(midIndex, dir, leaves);
        }
        top += (a ? "," : "") + sceneBenchObject(topIndex, dir, mids);
    }
    // The root has no layerdepth, so its gameobjects member is at position 11, one earlier than in
    // the objects below it.
    return "{\"__type\":\"Scene\",\"classname\":\"STNode\",\"name\":\"scene\",\"objecttag\":-5,\"x\":0,\"y\":0,"
           "\"visible\":1,\"zorder\":0,\"scalex\":1,\"scaley\":1,\"rotation\":0,\"gameobjects\":[" + top +
           "],\"CanvasSize\":0,\"Triggers\":[],\"Version\":\"1.0\",\"components\":[]}";
}

struct SceneBenchFiles {
    std::string json;
    std::string csb;
    size_t jsonBytes = 0;
    size_t csbBytes = 0;
    bool ok = false;
};

void writeSceneBenchFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

const SceneBenchFiles& sceneBenchFiles() {
    static const SceneBenchFiles files = [] {
        SceneBenchFiles out;
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal. If it fails, the files go straight into /tmp.
        char path[] = "/tmp/stage-bench-scene-XXXXXX";
        const std::string dir = mkdtemp(path) != nullptr ? path : "/tmp";
        std::vector<unsigned char> pixels(32 * 32 * 4, 180);
        stage::Image image;
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 32, 8, false);
        image.saveToFile(dir + "/tile.png", false);
        writeSceneBenchFile(dir + "/values.json", "{\"hp\":10,\"speed\":2.5,\"name\":\"walker\",\"alive\":true}");
        const std::string json = sceneBenchJson(dir);
        std::string packed;
        out.ok = stage::test::packJson(json, false, packed);
        out.json = dir + "/bench.json";
        out.csb = dir + "/bench.csb";
        writeSceneBenchFile(out.json, json);
        writeSceneBenchFile(out.csb, packed);
        // Sizes are taken from the strings in memory, so no file has to be opened again to work
        // out the time per KB.
        out.jsonBytes = json.size();
        out.csbBytes = packed.size();
        return out;
    }();
    return files;
}

// Counts the node itself as well, so a leaf gives 1 and the scene gives 1 + 1000 + 100 = 1101.
int countSceneBenchNodes(stage::Node* node) {
    int count = 1;
    for (stage::Node* child : node->getChildren()) count += countSceneBenchNodes(child);
    return count;
}

void BM_SceneLoad(benchmark::State& state, SceneBenchForm form) {
    if (stage::bench::headlessDirector("bench_editor", 320, 240) == nullptr) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const SceneBenchFiles& files = sceneBenchFiles();
    if (!files.ok) {
        state.SkipWithError("the test writer could not pack the file");
        return;
    }
    editor::SceneReader* reader = editor::SceneReader::getInstance();
    const std::string& file = form == SceneBenchForm::Json ? files.json : files.csb;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        stage::Node* root = reader->createNodeWithSceneFile(file);
        // The root, its objects and one sprite under every tenth object.
        const bool read = root != nullptr && countSceneBenchNodes(root) == 1 + kSceneBenchObjects + kSceneBenchObjects / 10;
        // Nothing here retains root, so it must be counted before this line and not touched after
        // it. Clearing inside the timed span charges the release to the iteration and keeps trees
        // from piling up between iterations.
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        spent += std::chrono::steady_clock::now() - start;
        if (!read) {
            state.SkipWithError("the file was not read");
            // Leaves the loop but not the function, so the reader is still destroyed below.
            break;
        }
    }
    const double kb = double(form == SceneBenchForm::Json ? files.jsonBytes : files.csbBytes) / 1024.0;
    const double usPerIteration =
        std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
    state.counters["us_per_kb"] = usPerIteration / kb;
    state.counters["file_kb"] = kb;
    // The next form then starts with a new reader instead of one that has already loaded a scene.
    editor::SceneReader::destroyInstance();
}

BENCHMARK_CAPTURE(BM_SceneLoad, format:json, SceneBenchForm::Json)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, format:csb, SceneBenchForm::Csb)->Unit(benchmark::kMillisecond);

}  // namespace
