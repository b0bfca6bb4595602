// Packed editor files: map a 1 MiB file made by the writer (an armature-like document:
// movements of bone tracks of keyframes, numbers of six digits) and walk every node
// through the five node operations. compressed:1 is the same document with its body
// stored as a zlib stream, so its figure includes the inflation. Reports:
//   us_per_kb         microseconds per KB of the 1 MiB file (the document's plain form),
//                     so that both forms are measured on the same data
//   us_per_stored_kb  microseconds per KB of the file as stored (the compressed form is
//                     body_per_file times smaller)
//   nodes             nodes walked per iteration
//   file_kb           the stored file's size
//   body_per_file     body size over stored size
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "stage/editor/data/CsbLoader.h"
#include "support/editor/CsbWriter.h"

namespace {

// A deterministic document of `movements` movements.
std::string benchDocument(int movements) {
    uint32_t seed = 12345;
    auto number = [&seed] {
        seed = seed * 1103515245u + 12345u;
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", double(seed >> 4) / 1048576.0 - 2048.0);
        return std::string(text);
    };
    std::string json = "{\"name\": \"bench\", \"version\": 1.25, \"movements\": [";
    for (int m = 0; m < movements; ++m) {
        json += (m ? ", " : "") + std::string("{\"name\": \"move") + std::to_string(m) + "\", \"dr\": 40, \"lp\": true, \"tracks\": [";
        for (int b = 0; b < 20; ++b) {
            json += (b ? ", " : "") + std::string("{\"name\": \"bone") + std::to_string(b) + "\", \"dl\": 0, \"frames\": [";
            for (int f = 0; f < 10; ++f) {
                json += (f ? ", " : "") + std::string("{\"x\": ") + number() + ", \"y\": " + number() +
                        ", \"kX\": " + number() + ", \"kY\": " + number() + ", \"cX\": " + number() +
                        ", \"cY\": " + number() + ", \"fi\": " + std::to_string(f * 4) +
                        ", \"twE\": 0, \"tweenFrame\": true, \"evt\": null}";
            }
            json += "]}";
        }
        json += "]}";
    }
    return json + "]}";
}

// The document of whole movements whose plain file just reaches 1 MiB, in both forms;
// made once.
struct BenchFiles {
    std::string plain;
    std::string compressed;
};

const BenchFiles& benchFiles() {
    static const BenchFiles files = [] {
        BenchFiles made;
        std::string probe;
        if (!stage::test::packJson(benchDocument(4), false, probe)) return made;
        int movements = std::max(1, int((1u << 20) / (probe.size() / 4)) - 2);
        std::string document = benchDocument(movements);
        while (movements < 255 && stage::test::packJson(document, false, made.plain) && made.plain.size() < (1u << 20))
            document = benchDocument(++movements);
        stage::test::packJson(document, true, made.compressed);
        return made;
    }();
    return files;
}

// Body size over file size: how much the compressed form inflates.
double bodyRatio(const std::string& file) {
    const uint32_t stored = stage::test::csbHeaderU32(file, stage::test::csb::kStoredSizeField);
    const uint32_t body = stage::test::csbHeaderU32(file, stage::test::csb::kInflatedSizeField);
    return stored == 0 ? 1.0 : double(body) / double(stored);
}

size_t walk(editor::CsbLoader& loader) {
    size_t nodes = 0;
    std::vector<editor::stExpCsbNode*> pending{loader.GetRootNode()};
    while (!pending.empty()) {
        editor::stExpCsbNode* node = pending.back();
        pending.pop_back();
        ++nodes;
        benchmark::DoNotOptimize(node->GetType(&loader));
        benchmark::DoNotOptimize(node->GetName(&loader));
        benchmark::DoNotOptimize(node->GetValue(&loader));
        const int count = node->GetChildNum();
        editor::stExpCsbNode* children = node->GetChildArray(&loader);
        for (int i = count - 1; i >= 0; --i) pending.push_back(children + i);
    }
    return nodes;
}

void BM_CsbMapWalk(benchmark::State& state) {
    const BenchFiles& files = benchFiles();
    std::string file = state.range(0) != 0 ? files.compressed : files.plain;  // a copy: GetValue may write into it
    if (file.empty()) {
        state.SkipWithError("the writer made no file");
        return;
    }
    size_t nodes = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor::CsbLoader loader;
        if (!loader.ReadCsbBinBuff(&file[0], file.size())) {
            state.SkipWithError("the file was refused");
            return;
        }
        nodes = walk(loader);
        spent += std::chrono::steady_clock::now() - start;
    }
    const double usPerIteration =
        std::chrono::duration<double, std::micro>(spent).count() / double(std::max<int64_t>(1, state.iterations()));
    auto perKb = [usPerIteration](size_t bytes) { return usPerIteration / (double(bytes) / 1024.0); };
    state.counters["us_per_kb"] = perKb(files.plain.size());
    state.counters["us_per_stored_kb"] = perKb(file.size());
    state.counters["nodes"] = double(nodes);
    state.counters["file_kb"] = double(file.size()) / 1024.0;
    state.counters["body_per_file"] = bodyRatio(file);
}
BENCHMARK(BM_CsbMapWalk)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
