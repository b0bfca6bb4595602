/*
 * Reads a binary file chunk by chunk into the caller's string.
 */
#include "stage/platform/ImageFileSource.h"

#include <cstdio>

namespace stage::detail {

bool readImageFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    // fread returns zero at the end and on error alike; ferror tells which.
    bool ok = !std::ferror(file) && !bytes.empty();
    std::fclose(file);
    return ok;
}

}  // namespace stage::detail
