#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace stagecrypt {

// Reads the file whole; false when it cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& text);

// Writes the file whole, in a folder that exists: the bytes go to path + ".partial" beside
// it, which is then renamed over path, so that path holds its old bytes or the new ones
// whatever stops the tool (a kill, a full disk), never part of them. A write that fails
// removes the partial file; one cut short leaves it for the next write of path to replace.
bool writeWhole(const std::filesystem::path& path, const char* data, size_t size);

}  // namespace stagecrypt
