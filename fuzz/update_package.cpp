// Feeds the input as a downloaded update package to the updater's unpack step, into a
// scratch storage folder, and fails when anything is written beside that folder.
#include "ScratchFolder.h"
#include "stage/extension/AssetsManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path root = stage::fuzz::scratchFolder();
    const fs::path parent = root / "update";
    const fs::path storage = parent / "store";
    std::error_code ignored;
    fs::remove_all(parent, ignored);
    fs::create_directories(storage);
    const std::string package = (storage / stage::extension::AssetsManager::packageFileName("")).string();
    if (FILE* file = std::fopen(package.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    {
        stage::extension::AssetsManager manager(nullptr, nullptr, storage.c_str());
        manager.uncompress();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(parent)) {
        if (entry.path() != storage) std::abort();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.path() != parent) std::abort();
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(storage)) {
        if (entry.is_symlink()) std::abort();
    }
    return 0;
}
