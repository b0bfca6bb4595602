/*
 * Resolves a relative file name through the file lookup, passing empty and absolute names straight
 * back without asking it.
 */
#include "stage/audio/linux/CDUtilities.h"

#include "stage/platform/FileUtils.h"

namespace sound {

std::string CDUtilities::fullPathFromRelativePath(const std::string& relativePath) {
    if (relativePath.empty() || relativePath[0] == '/') return relativePath;
    const std::string full = stage::FileUtils::getInstance()->fullPathForFilename(relativePath);
    return full.empty() ? relativePath : full;
}

}  // namespace sound
