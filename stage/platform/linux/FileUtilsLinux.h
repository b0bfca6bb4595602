#pragma once

#include <string>

#include "stage/platform/FileUtils.h"

namespace stage {

// File utilities of the Linux host; see FileUtilsLinux.cpp for what it stands in for.
//
// The two folders are given at start, before the first FileUtils::getInstance():
// the resource folder (the game folder, where relative names are looked up) and the
// writable folder (--writable DIR). Changing them later affects only instances created
// after the change.
class FileUtilsLinux : public FileUtils {
public:
    // Resource folder for relative names; empty means the current directory. Stored
    // absolute, ending in "/".
    static void setResourceRoot(const std::string& folder);
    static const std::string& getResourceRoot();

    // Writable folder; empty means the default (see defaultWritableFolder()).
    static void setWritableFolder(const std::string& folder);
    // $XDG_DATA_HOME/stage-game/, or ~/.local/share/stage-game/ without it.
    static std::string defaultWritableFolder();

    // Caches folder (the legacy user-defaults file lives there); empty means the default,
    // $XDG_CACHE_HOME/stage-game/ or ~/.cache/stage-game/.
    static void setCachesFolder(const std::string& folder);
    // The caches folder ending in "/"; created (with its parents) when missing.
    static std::string getCachesPath();

    ~FileUtilsLinux() override;

    // The writable folder ending in "/"; created (with its parents) when missing.
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    FileUtilsLinux();
    friend class FileUtils;

    bool isFileExistInternal(const std::string& filename) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;
    std::string pathInDirectory(const std::string& directory, const std::string& filename) const override;

private:
    std::string _resourceRoot;
    std::string _writableFolder;
};

}  // namespace stage
