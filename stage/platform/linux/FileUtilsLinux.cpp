// Linux stand-in for the phone's file utilities.
//
// Replaces: the application bundle, the platform file manager, the Documents folder and
// the platform's property-list reader and writer.
// Supports: a resource folder (the game folder) in place of the bundle, so relative
// search paths and relative names resolve inside it; absolute paths tested on the file
// system; a writable folder given at start (--writable DIR) or, by default,
// $XDG_DATA_HOME/stage-game/; XML property lists read and written by PropertyList.
// Does not: binary property lists, or anything of the bundle beyond file lookup
// (localised resources, resource types).
#include "stage/platform/linux/FileUtilsLinux.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stage/foundation/Log.h"
#include "stage/platform/linux/AtomicFile.h"
#include "stage/platform/PropertyList.h"

namespace stage {

namespace {

std::string& configuredResourceRoot() {
    static std::string folder;
    return folder;
}

std::string& configuredWritableFolder() {
    static std::string folder;
    return folder;
}

// An absolute folder name ending in "/". Empty means the current directory.
std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path path = folder.empty() ? std::filesystem::current_path(ec)
                                                : std::filesystem::absolute(folder, ec);
    std::string text = ec ? folder : path.lexically_normal().string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The platform picks its file utilities here.
FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new FileUtilsLinux();
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

void FileUtilsLinux::setResourceRoot(const std::string& folder) {
    configuredResourceRoot() = folder.empty() ? std::string() : absoluteFolder(folder);
}

const std::string& FileUtilsLinux::getResourceRoot() {
    if (configuredResourceRoot().empty())
        configuredResourceRoot() = absoluteFolder("");
    return configuredResourceRoot();
}

void FileUtilsLinux::setWritableFolder(const std::string& folder) {
    configuredWritableFolder() = folder.empty() ? std::string() : absoluteFolder(folder);
}

namespace {

std::string& configuredCachesFolder() {
    static std::string folder;
    return folder;
}

// $<variable>/stage-game/ when the variable holds an absolute folder, else
// ~/<fallback>/stage-game/.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string base;
    const char* value = std::getenv(variable);
    // Relative values are invalid by the convention and ignored.
    if (value && value[0] == '/') {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        base = std::string(home && home[0] ? home : "/tmp") + "/" + fallback;
    }
    return absoluteFolder(base + "/stage-game");
}

// The writable and caches folders hold the player's data: made for the owner only.
void createFolder(const std::string& folder) {
    if (!pathExists(folder) && !createPrivateFolder(folder))
        log("FileUtils: cannot create the folder '%s'", folder.c_str());
}

}  // namespace

std::string FileUtilsLinux::defaultWritableFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

void FileUtilsLinux::setCachesFolder(const std::string& folder) {
    configuredCachesFolder() = folder.empty() ? std::string() : absoluteFolder(folder);
}

std::string FileUtilsLinux::getCachesPath() {
    const std::string folder = configuredCachesFolder().empty()
                                   ? xdgFolder("XDG_CACHE_HOME", ".cache")
                                   : configuredCachesFolder();
    createFolder(folder);
    return folder;
}

FileUtilsLinux::FileUtilsLinux()
    : _resourceRoot(getResourceRoot()),
      _writableFolder(configuredWritableFolder().empty() ? defaultWritableFolder()
                                                         : configuredWritableFolder()) {}

FileUtilsLinux::~FileUtilsLinux() = default;

std::string FileUtilsLinux::getWritablePath() const {
    createFolder(_writableFolder);
    return _writableFolder;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const {
    if (filename.empty())
        return false;
    if (filename[0] == '/')
        return pathExists(filename);
    // Relative: a resource of the resource folder, which stands in for the bundle and
    // has nothing under an empty name.
    if (filename.back() == '/')
        return false;
    return pathExists(_resourceRoot + filename);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
    // A resource of the resource folder has none without a name.
    const bool relative = directory.empty() || directory[0] != '/';
    if (relative && filename.empty())
        return std::string();
    const std::string candidate = pathInDirectory(directory, filename);
    return pathExists(candidate) ? candidate : std::string();
}

std::string FileUtilsLinux::pathInDirectory(const std::string& directory, const std::string& filename) const {
    // An absolute directory is joined as given, with no separator added; any other is a
    // folder of the resource folder.
    if (!directory.empty() && directory[0] == '/')
        return directory + filename;
    return _resourceRoot + directory + filename;
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    ValueMap dict;
    Data data = getDataFromFile(fullPath);
    if (data.isNull())
        return dict;
    std::string error;
    if (PropertyList::readDictionary(reinterpret_cast<const char*>(data.getBytes()),
                                     static_cast<size_t>(data.getSize()), dict, &error) ==
        PropertyList::Result::MALFORMED)
        log("FileUtils: %s is not a valid property list: %s", fullPath.c_str(), error.c_str());
    return dict;
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    ValueVector array;
    Data data = getDataFromFile(fullPath);
    if (data.isNull())
        return array;
    std::string error;
    if (PropertyList::readArray(reinterpret_cast<const char*>(data.getBytes()),
                                static_cast<size_t>(data.getSize()), array, &error) ==
        PropertyList::Result::MALFORMED)
        log("FileUtils: %s is not a valid property list: %s", fullPath.c_str(), error.c_str());
    return array;
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    if (fullPath.empty())
        return false;
    return writeFileAtomically(fullPath, PropertyList::writeDictionary(dict));
}

}  // namespace stage
