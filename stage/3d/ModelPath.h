#pragma once

// Path pieces the model loaders choose by.
#include <algorithm>
#include <cctype>
#include <string>

namespace stage {

// The last four characters lower-cased (".obj", ".c3b", ...); empty for shorter paths.
inline std::string modelExtension(const std::string& path) {
    if (path.size() < 4) return std::string();
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail;
}

// The path up to and including its last "/"; empty without one.
inline std::string modelFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace stage
