#pragma once

#include <string>

namespace stage::detail {

// Reads a whole file for the image readers; false when it cannot be read or is empty.
bool readImageFile(const std::string& path, std::string& bytes);

}  // namespace stage::detail
