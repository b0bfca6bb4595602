#pragma once
// Points the writable folder (preferences, credential file) at a scratch folder for the
// life of the object, with fresh file, defaults and saved-account instances at both ends.
#include "ComPlatfrom/common/SaveData.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/TempDir.h"

namespace stage::account::test {

class ScratchPreferences {
public:
    ScratchPreferences() {
        FileUtilsLinux::setWritableFolder(writable.path());
        dropInstances();
    }
    ~ScratchPreferences() {
        dropInstances();
        FileUtilsLinux::setWritableFolder("");
    }
    ScratchPreferences(const ScratchPreferences&) = delete;
    ScratchPreferences& operator=(const ScratchPreferences&) = delete;

    const std::string& path() const { return writable.path(); }
    std::string file(const std::string& name) const { return writable.file(name); }

private:
    static void dropInstances() {
        SaveData::destroyInstance();
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
    }
    stage::test::TempDir writable;
};

}  // namespace stage::account::test
