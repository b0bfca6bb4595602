#pragma once

// A folder of the fuzz targets' own, for the readers that take files by path: made once
// per process in memory-backed /dev/shm when there is one (rewriting a small file on a
// disk file system costs milliseconds per input), else under /tmp, and removed at exit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace stage::fuzz {

inline const char* scratchFolder() {
    // A plain array: it outlives the exit handler that removes the folder.
    static char folder[64];
    static const bool made = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::snprintf(folder, sizeof folder, "%s/stage-fuzz-XXXXXX", base);
            if (mkdtemp(folder)) {
                std::atexit([] {
                    std::error_code ignored;
                    std::filesystem::remove_all(folder, ignored);
                });
                return true;
            }
        }
        std::abort();
    }();
    (void)made;
    return folder;
}

}  // namespace stage::fuzz
