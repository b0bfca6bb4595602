// Replays a fuzz target's seed corpus without libFuzzer: every file under the folders
// (or files) given on the command line goes through LLVMFuzzerTestOneInput once.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static void runOne(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) { runOne(e.path()); ++count; }
        } else if (fs::is_regular_file(p)) {
            runOne(p);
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
