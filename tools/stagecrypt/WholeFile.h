#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace stagecrypt {

// Reads the file whole; false when it cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& text);

// Writes the file whole, in a folder that exists: the bytes go to a file of this run's own
// beside it, which is then renamed over path, so that path holds its old bytes or the new
// ones whatever stops the tool (a kill, a full disk, another run writing path at the same
// time), never part of them. A link at path is replaced, not written through; a file at path
// keeps its permissions, a new one gets the usual mode. Any name the folder takes can be
// written. A write that fails removes the run's file and leaves errno saying why; one killed
// leaves it for the next write of path to remove.
bool writeWhole(const std::filesystem::path& path, const char* data, size_t size);

}  // namespace stagecrypt
