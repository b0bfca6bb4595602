#pragma once
// Points the engine's writable and caches folders at a folder of the test's own (or back at
// the defaults, with ""), with the file utilities and the user defaults made anew from it.
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"

#include <string>

namespace stage::test {

inline void useSettingsFolder(const std::string& path) {
    UserDefault::destroyInstance();
    FileUtils::destroyInstance();
    FileUtilsLinux::setCachesFolder(path);
    FileUtilsLinux::setWritableFolder(path);
}

}  // namespace stage::test
