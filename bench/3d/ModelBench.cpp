// 3D models, headless:
//   BM_ColdLoad/<form>   a sprite of a 10,000-vertex textured model read from ".c3b",
//                        ".c3t" or ".obj" with every 3D cache emptied first (two copies of
//                        the file alternate, so the bundle reader reads each time);
//                        ns_per_vertex is the load time per vertex
//   BM_FurtherSprite     one more sprite of a model already loaded (cache hits only)
//   BM_SkinnedFrame      20 sprites of a 30-bone skinned model, each playing one
//                        animation: a frame's action updates and matrix palettes;
//                        ns_per_bone per bone per frame, allocs_per_frame counted by the
//                        program's own operator new over the frames that restart no
//                        action
#include "stage/3d/Animate3D.h"
#include "stage/3d/Animation3D.h"
#include "stage/3d/MeshCache.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/MeshSkinDataCache.h"
#include "stage/3d/Sprite3D.h"
#include "stage/3d/Sprite3DMaterialCache.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Image.h"
#include "stage/renderer/TextureCache.h"

#include "3d/ModelWriter.h"
#include "bench/support/HeadlessDirector.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts calls, not bytes, for the whole program, so only the difference between two readings is
// meaningful. Relaxed order is enough because no other data depends on the counter.
std::atomic<long> g_allocations{0};

}  // namespace

// Out of line: inlined into a caller, the plain free below reads to the compiler as a
// mismatch with the new it sees there.
__attribute__((noinline)) void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for exhausted memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this sized form instead of the plain one, so both must release with free
// what malloc gave.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace stage;
using stage::test::ModelSpec;

constexpr int kGrid = 100;  // 100 x 100 vertices
// The highest index is 9,999, which fits the 16-bit indices of gridModel. A grid side above 256
// would not.
constexpr int kVertices = kGrid * kGrid;
constexpr int kSprites = 20;
constexpr int kBones = 30;

// The benchmarks take null to mean that there is no headless GL, and skip themselves.
Director* director() {
    return bench::headlessDirector("bench_3d", 960, 640);
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it. Binary mode keeps the packed bundle's bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

ModelSpec gridModel() {
    ModelSpec spec;
    // The counts 3 and 2 must add up to the five floats written for each vertex: x, y, 0 and two
    // texture coordinates running from 0 to 1.
    spec.attributes = {{0, 3}, {2, 2}};
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            spec.vertices.insert(spec.vertices.end(), {float(x), float(y), 0, x / float(kGrid - 1), y / float(kGrid - 1)});
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            // Each grid cell becomes two triangles sharing a diagonal. At x = 0, y = 1, i is 100
            // and the triangles are 100, 101, 201 and 100, 201, 200.
            const auto i = static_cast<uint16_t>(y * kGrid + x);
            spec.indices.insert(spec.indices.end(), {i, uint16_t(i + 1), uint16_t(i + kGrid + 1), i,
                                                     uint16_t(i + kGrid + 1), uint16_t(i + kGrid)});
        }
    spec.texture = "grid.png";
    return spec;
}

// Writes the same grid as gridModel in text form, with one four-cornered face per cell in place of
// two triangles.
std::string gridObj() {
    std::string text = "mtllib grid.mtl\n";
    char line[96];
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            std::snprintf(line, sizeof line, "v %d %d 0\nvt %g %g\n", x, y, x / double(kGrid - 1), y / double(kGrid - 1));
            text += line;
        }
    text += "usemtl grid\n";
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            // OBJ numbers its vertices from 1, hence the extra one: the first face is 1, 2, 102,
            // 101 and the last is 9899, 9900, 10000, 9999. Position and texture coordinate are
            // written in pairs, so they share a number.
            const int i = y * kGrid + x + 1;
            std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", i, i, i + 1, i + 1, i + kGrid + 1,
                          i + kGrid + 1, i + kGrid, i + kGrid);
            text += line;
        }
    return text;
}

// A chain of 30 skin bones, each with three keys on every channel.
ModelSpec skinnedModel() {
    ModelSpec spec = test::squareModel(4, true, true);
    spec.hasSkin = true;
    spec.hasAnimation = true;
    spec.duration = 2;
    test::ModelBone* parent = nullptr;
    for (int b = 0; b < kBones; ++b) {
        const std::string name = "bone" + std::to_string(b);
        // The same name goes into the skin bone, the node and the animation channel, which is what
        // ties the three together.
        spec.skinBones.push_back({name, Mat4::IDENTITY});
        test::ModelBone bone{name, test::translation(0.1f, 0, 0), {}};
        if (parent == nullptr) {
            spec.root = bone;
            parent = &spec.root;
        } else {
            parent->children.push_back(bone);
            // The pointer stays valid because each bone gets a single child: later insertions go
            // into the new child's own list, never into the list that holds it.
            parent = &parent->children.back();
        }
        test::ModelChannelBone channel{name, {}};
        for (float t : {0.0f, 0.5f, 1.0f})
            channel.keys.push_back(test::ModelKey{t, {0, 0, t * 0.3f, 1}, {1, 1 + t, 1}, {0.1f, t, 0}});
        // The keys differ in all three groups, so no channel is constant. At t = 0.5 they are {0,
        // 0, 0.15, 1}, {1, 1.5, 1} and {0.1, 0.5, 0}.
        spec.animated.push_back(channel);
    }
    return spec;
}

const std::string& folder() {
    // The static initialiser writes the files once, on the first call. Callers make that call
    // while timing is paused or before their loop, so the writing is never measured.
    static const std::string made = [] {
        char path[] = "/tmp/stage-bench-3d-XXXXXX";
        // mkdtemp fills in the X characters of path itself; if it fails, the files go straight
        // into /tmp.
        const std::string dir = mkdtemp(path) != nullptr ? path : "/tmp";
        std::vector<unsigned char> pixels(8 * 8 * 4, 200);
        Image image;
        image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, false);
        image.saveToFile(dir + "/grid.png", false);
        writeText(dir + "/grid.mtl", "newmtl grid\nmap_Kd grid.png\n");
        const ModelSpec grid = gridModel();
        const std::string obj = gridObj();
        for (const char* copy : {"a", "b"}) {
            writeText(dir + "/" + copy + ".c3b", test::packedBundle(grid));
            writeText(dir + "/" + copy + ".c3t", test::jsonBundle(grid));
            writeText(dir + "/" + copy + ".obj", obj);
        }
        writeText(dir + "/skinned.c3b", test::packedBundle(skinnedModel()));
        return dir;
    }();
    return made;
}

// Clearing the pool also releases the sprites that create left there, which would otherwise keep
// their model data alive. It goes through the director, so callers check director() first.
void emptyCaches() {
    MeshCache::getInstance()->removeAll();
    Sprite3DMaterialCache::getInstance()->removeAll();
    MeshSkinDataCache::getInstance()->removeAll();
    Animation3DCache::getInstance()->removeAllAnimations();
    Director::getInstance()->getTextureCache()->removeAllTextures();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ColdLoad(benchmark::State& state, const char* extension) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL");
        return;
    }
    int copy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass's sprite is released here too, while timing is paused, so its
        // destruction is not counted as load time.
        emptyCaches();
        const std::string path = folder() + (copy++ % 2 ? "/a" : "/b") + extension;
        state.ResumeTiming();
        Sprite3D* sprite = Sprite3D::create(path);
        benchmark::DoNotOptimize(sprite);
        if (sprite == nullptr) state.SkipWithError("model did not load");
    }
    // An inverted rate is the elapsed time divided by the count: 1,000 passes over 5 s make
    // 10,000,000 vertices, or 500 ns for each.
    state.counters["ns_per_vertex"] =
        benchmark::Counter(double(state.iterations()) * kVertices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    emptyCaches();
}
BENCHMARK_CAPTURE(BM_ColdLoad, c3b, ".c3b")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdLoad, c3t, ".c3t")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ColdLoad, obj, ".obj")->Unit(benchmark::kMicrosecond);

void BM_FurtherSprite(benchmark::State& state) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL");
        return;
    }
    emptyCaches();
    const std::string path = folder() + "/a.c3b";
    // This first sprite fills the caches before timing starts, so the loop measures only later
    // ones.
    Sprite3D::create(path);
    int made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sprite3D::create(path));
        // Sprites pile up in the pool until it is cleared. Doing so every 256 sprites, with timing
        // paused, bounds the memory and keeps their release out of the result.
        if (++made % 256 == 0) {
            state.PauseTiming();
            PoolManager::getInstance()->getCurrentPool()->clear();
            state.ResumeTiming();
        }
    }
    emptyCaches();
}
BENCHMARK(BM_FurtherSprite)->Unit(benchmark::kMicrosecond);

void BM_SkinnedFrame(benchmark::State& state) {
    if (director() == nullptr) {
        state.SkipWithError("no headless GL");
        return;
    }
    const std::string path = folder() + "/skinned.c3b";
    std::vector<Sprite3D*> sprites;
    std::vector<Animate3D*> actions;
    Animation3D* animation = Animation3D::create(path);
    for (int i = 0; i < kSprites; ++i) {
        Sprite3D* sprite = Sprite3D::create(path);
        if (sprite == nullptr || sprite->getSkin() == nullptr || animation == nullptr) {
            state.SkipWithError("skinned model did not load");
            return;
        }
        // create leaves the sprite to the autorelease pool, so the benchmark takes its own
        // reference to sprite and action and gives both back at the end.
        sprite->retain();
        Animate3D* action = Animate3D::create(animation);
        action->retain();
        // The first start, with its mapping of bones, happens here, so it falls outside the
        // measured loop.
        action->startWithTarget(sprite);
        action->step(i * 0.01f);
        sprites.push_back(sprite);
        actions.push_back(action);
    }
    long frames = 0;
    long allocations = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        bool restarted = false;
        for (int i = 0; i < kSprites; ++i) {
            Animate3D* action = actions[static_cast<size_t>(i)];
            // A finished action is started again so that each frame updates all 20 sprites. Such a
            // frame still counts towards ns_per_bone, but not towards allocs_per_frame.
            if (action->isDone()) {
                action->startWithTarget(sprites[static_cast<size_t>(i)]);
                restarted = true;
            }
            action->step(1.0f / 60);
            // Asking for the palette makes its computation part of the frame, and DoNotOptimize
            // keeps the compiler from dropping the unused result.
            benchmark::DoNotOptimize(sprites[static_cast<size_t>(i)]->getSkin()->getMatrixPalette());
        }
        // A restart maps the sprite's bones anew; only the frames between count.
        if (!restarted) {
            allocations += g_allocations.load(std::memory_order_relaxed) - before;
            ++frames;
        }
    }
    // One pass covers 20 x 30 = 600 bones, so a pass of 60 microseconds gives 100 ns per bone.
    state.counters["ns_per_bone"] = benchmark::Counter(double(state.iterations()) * kSprites * kBones,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // If each measured frame had a restart, frames is zero, and the counter reports 0 rather than
    // dividing by it.
    state.counters["allocs_per_frame"] = frames > 0 ? double(allocations) / double(frames) : 0;
    for (Animate3D* a : actions) a->release();
    for (Sprite3D* s : sprites) s->release();
    emptyCaches();
}
BENCHMARK(BM_SkinnedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
