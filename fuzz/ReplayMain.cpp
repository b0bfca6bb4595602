// Replays fuzz targets' seed corpora without libFuzzer: `fuzz_replay NAME PATH...` sends
// every file under the folders (or the files) given through target NAME's entry point once.
#include "ReplayTargets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

static void runOne(const ReplayTarget& target, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

static const ReplayTarget* findTarget(const char* name) {
    for (size_t i = 0; i < kReplayTargetCount; ++i)
        if (std::strcmp(kReplayTargets[i].name, name) == 0) return &kReplayTargets[i];
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
        return 2;
    }
    const ReplayTarget* target = findTarget(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "replay: no fuzz target named \"%s\"\n", argv[1]);
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) { runOne(*target, e.path()); ++count; }
        } else if (fs::is_regular_file(p)) {
            runOne(*target, p);
            ++count;
        }
    }
    // An empty corpus is a mistake in the tree, not a pass.
    if (count == 0) {
        std::fprintf(stderr, "replay: no seeds found\n");
        return 1;
    }
    std::printf("replayed %d seed(s)\n", count);
    return 0;
}
