#pragma once
#include <string>

namespace sound {

class CDUtilities {
public:
    // Absolute paths come back unchanged; relative ones go through the engine's file
    // lookup, and come back unchanged when it finds nothing.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};

}  // namespace sound
