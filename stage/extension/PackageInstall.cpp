#include "stage/extension/PackageInstall.h"

#include "stage/foundation/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace stage::extension {

PackageInstall::PackageInstall(const std::string& storagePath)
    : _storagePath(storagePath), _stagingPath(storagePath + stagingFolderName()) {}

PackageInstall::~PackageInstall() { clearStaging(); }

// The staging folder holds plain files only: the staged entries and the files they
// replaced.
void PackageInstall::clearStaging() {
    if (DIR* dir = opendir(_stagingPath.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            std::remove((_stagingPath + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(_stagingPath.c_str());
}

bool PackageInstall::open() {
    clearStaging();
    if (mkdir(_stagingPath.c_str(), 0700) != 0) {
        log("AssetsManager: cannot make the staging folder %s: %s", _stagingPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::string PackageInstall::stagedFile(size_t index) const { return _stagingPath + "/" + std::to_string(index); }

void PackageInstall::addFolder(const std::string& name) { _entries.push_back({name, true, 0}); }

void PackageInstall::addFile(const std::string& name, size_t index) { _entries.push_back({name, false, index}); }

// Folders are private to the game (0755) and the process umask is left alone; an existing
// folder is success. A folder made here is removed again by a roll-back.
bool PackageInstall::makeFolder(const std::string& relative) {
    const std::string path = _storagePath + relative;
    if (mkdir(path.c_str(), 0755) == 0) {
        _madeFolders.push_back(path);
        return true;
    }
    struct stat info;
    if (errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    log("AssetsManager: cannot make the folder \"%s\"", relative.c_str());
    return false;
}

bool PackageInstall::makeParents(const std::string& name) {
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        if (!makeFolder(name.substr(0, slash))) return false;
    }
    return true;
}

// The file it replaces is first linked into the staging folder, so that the rename puts
// the new file in its place in one step and the old one can be put back.
bool PackageInstall::installFile(const Entry& entry) {
    const std::string target = _storagePath + entry.name;
    const std::string staged = stagedFile(entry.index);
    struct stat info;
    std::string backup;
    if (lstat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            log("AssetsManager: cannot install \"%s\": a folder of that name is in the way", entry.name.c_str());
            return false;
        }
        backup = staged + ".old";
        if (link(target.c_str(), backup.c_str()) != 0) {
            // A file system without hard links: move the old file aside first.
            if (rename(target.c_str(), backup.c_str()) != 0) {
                log("AssetsManager: cannot keep \"%s\" aside: %s", entry.name.c_str(), std::strerror(errno));
                return false;
            }
        }
    } else if (errno != ENOENT) {
        log("AssetsManager: cannot install \"%s\": %s", entry.name.c_str(), std::strerror(errno));
        return false;
    }
    if (rename(staged.c_str(), target.c_str()) != 0) {
        log("AssetsManager: cannot install \"%s\": %s", entry.name.c_str(), std::strerror(errno));
        // link() left the old file in place, rename() moved it: put it back in either case.
        if (!backup.empty()) rename(backup.c_str(), target.c_str());
        return false;
    }
    _installed.push_back({target, backup});
    return true;
}

bool PackageInstall::install() {
    // Of entries naming one file, only the last is installed.
    std::map<std::string, size_t> lastOfName;
    for (const Entry& entry : _entries)
        if (!entry.folder) lastOfName[entry.name] = entry.index;
    for (const Entry& entry : _entries) {
        bool ok = makeParents(entry.name);
        if (ok && entry.folder) ok = entry.name.empty() || makeFolder(entry.name);
        if (ok && !entry.folder && lastOfName[entry.name] == entry.index) ok = installFile(entry);
        if (!ok) {
            rollBack();
            return false;
        }
    }
    _installed.clear();
    _madeFolders.clear();
    return true;
}

void PackageInstall::rollBack() {
    for (auto it = _installed.rbegin(); it != _installed.rend(); ++it) {
        if (it->backup.empty()) {
            unlink(it->target.c_str());
        } else if (rename(it->backup.c_str(), it->target.c_str()) != 0) {
            log("AssetsManager: cannot put back %s: %s", it->target.c_str(), std::strerror(errno));
        }
    }
    _installed.clear();
    for (auto it = _madeFolders.rbegin(); it != _madeFolders.rend(); ++it) rmdir(it->c_str());
    _madeFolders.clear();
    log("AssetsManager: the package was not installed; the storage folder is as it was");
}

}  // namespace stage::extension
