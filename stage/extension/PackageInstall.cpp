#include "stage/extension/PackageInstall.h"
#include "stage/extension/FolderEntry.h"

#include "stage/foundation/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace stage::extension {

namespace {

PackageInstall::StepHook s_stepHook;

constexpr const char* kKeptFolderName = ".stage-update-kept";

std::string parentOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string leafOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The folder `relative` ("a/b", "" for the folder itself) under `rootFd`, every segment
// opened without following a link; -1 when one is missing, a link or no folder.
int openFolderAt(int rootFd, const std::string& relative) {
    int fd = openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (fd >= 0 && start < relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        const int next = openat(fd, relative.substr(start, slash - start).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
        start = slash + 1;
    }
    return fd;
}

std::string stagedName(size_t index) { return std::to_string(index); }
std::string backupName(size_t index) { return std::to_string(index) + ".old"; }

bool exists(int folderFd, const std::string& name) {
    struct stat info;
    return fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether `name` in one folder and `other` in another are links of one file.
bool isLinkOf(int folderFd, const std::string& name, int otherFd, const std::string& other) {
    struct stat a, b;
    return fstatat(folderFd, name.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(otherFd, other.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The staging folder holds plain files only: the staged entries and the files they
// replaced. A link or a file in its place is removed, not followed.
void clearStaging(int storageFd) { FolderEntry::remove(storageFd, PackageInstall::stagingFolderName()); }

bool isBackupName(const char* name) {
    const size_t length = std::strlen(name);
    return length > 4 && std::strcmp(name + length - 4, ".old") == 0;
}

// Whether the staging folder holds a file an install replaced; -1 when it cannot be told now.
int stagingHoldsBackups(int storageFd) {
    const int fd = openat(storageFd, PackageInstall::stagingFolderName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? 0 : -1;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -1;
    }
    int found = 0;
    while (dirent* entry = readdir(dir))
        if (isBackupName(entry->d_name)) found = 1;
    closedir(dir);
    return found;
}

// The files an install replaced that no whole journal accounts for are never removed: the
// staging folder holding them gets a name of its own, ".stage-update-kept" (then "-2",
// "-3" ...), which nothing of the updater's writes or removes again, and loses the staged
// entries. False (logged) when it could not be moved aside; it then stays as it is.
bool keepBackups(int storageFd, const std::string& storagePath) {
    const int holds = stagingHoldsBackups(storageFd);
    if (holds <= 0) return holds == 0;
    const char* staging = PackageInstall::stagingFolderName();
    int error = EEXIST;  // every name taken
    for (int n = 1; n <= 100; ++n) {
        const std::string kept = n == 1 ? std::string(kKeptFolderName) : kKeptFolderName + ("-" + std::to_string(n));
        struct stat info;
        if (fstatat(storageFd, kept.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) {
            error = errno;
            break;
        }
        PackageInstall::step("move the staging folder aside");
        if (renameat(storageFd, staging, storageFd, kept.c_str()) != 0) {
            error = errno;
            break;
        }
        fsync(storageFd);
        PackageInstall::step("remove the staged entries kept aside");
        const int fd = openat(storageFd, kept.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (DIR* dir = fd < 0 ? nullptr : fdopendir(fd)) {
            while (dirent* entry = readdir(dir))
                if (!isBackupName(entry->d_name) && std::strcmp(entry->d_name, ".") != 0 &&
                    std::strcmp(entry->d_name, "..") != 0)
                    FolderEntry::remove(dirfd(dir), entry->d_name);
            closedir(dir);
        } else if (fd >= 0) {
            close(fd);
        }
        const std::string path = storagePath + kept + "/";
        log("AssetsManager: files that an install cut short kept aside are left in %s", path.c_str());
        return true;
    }
    const std::string path = storagePath + staging;
    log("AssetsManager: cannot move the staging folder %s aside: %s", path.c_str(), std::strerror(error));
    return false;
}

// A folder that cannot be opened for want of a descriptor or memory, not for being gone or
// in the way: a later try may do what this one could not.
bool failedForNow() { return errno != ENOENT && errno != ENOTDIR && errno != ELOOP; }

bool isFolder(int folderFd, const std::string& name) {
    struct stat info;
    return fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// The first of the journal's moves whose undoing would remove a folder, or move a file
// over one or a folder over a file, which can never be done; the moves' count when there
// is none. No install leaves that (it moves files only, and never where a folder is).
size_t firstMoveNotUndone(int storageFd, int stagingFd, const UpdateJournal& journal) {
    for (size_t i = 0; stagingFd >= 0 && i < journal.moves.size(); ++i) {
        const UpdateJournal::Move& move = journal.moves[i];
        const int parent = openFolderAt(storageFd, parentOf(move.target));
        if (parent < 0) continue;  // the rollback passes it by
        const std::string leaf = leafOf(move.target);
        bool folder;
        if (move.replaces) {
            const std::string backup = backupName(move.index);
            folder = exists(stagingFd, backup) && (isFolder(parent, leaf) || isFolder(stagingFd, backup));
        } else {
            folder = !exists(stagingFd, stagedName(move.index)) && errno == ENOENT && isFolder(parent, leaf);
        }
        close(parent);
        if (folder) return i;
    }
    return journal.moves.size();
}

// Puts back, last first, what the journal's moves replaced and removes what they made.
// A replaced file whose copy is still in the staging folder was linked or moved there:
// it goes back. A new file whose staged file is gone was moved into place: it goes.
// Undoing twice is undoing once, so a journal whose rollback was cut short or could not
// be done whole (false) is rolled back again later.
bool rollBack(int storageFd, int stagingFd, const UpdateJournal& journal) {
    bool whole = true;
    for (auto it = journal.moves.rbegin(); stagingFd >= 0 && it != journal.moves.rend(); ++it) {
        const int parent = openFolderAt(storageFd, parentOf(it->target));
        if (parent < 0) {
            if (failedForNow()) whole = false;
            continue;
        }
        const std::string leaf = leafOf(it->target);
        if (it->replaces) {
            const std::string backup = backupName(it->index);
            if (isLinkOf(stagingFd, backup, parent, leaf)) {
                // Linked aside, not yet replaced: the old file is in place (and a rename of
                // one link over the other would leave both).
                PackageInstall::step("drop the copy of " + it->target);
                if (unlinkat(stagingFd, backup.c_str(), 0) != 0 && errno != ENOENT) whole = false;
            } else if (exists(stagingFd, backup)) {
                PackageInstall::step("put back " + it->target);
                if (renameat(stagingFd, backup.c_str(), parent, leaf.c_str()) != 0) {
                    log("AssetsManager: cannot put back %s: %s", it->target.c_str(), std::strerror(errno));
                    whole = false;
                }
            }
        } else if (!exists(stagingFd, stagedName(it->index)) && errno == ENOENT) {
            PackageInstall::step("remove " + it->target);
            if (unlinkat(parent, leaf.c_str(), 0) != 0 && errno != ENOENT) whole = false;
        }
        fsync(parent);
        close(parent);
    }
    for (auto it = journal.folders.rbegin(); it != journal.folders.rend(); ++it) {
        const int parent = openFolderAt(storageFd, parentOf(*it));
        if (parent < 0) {
            if (failedForNow()) whole = false;
            continue;
        }
        PackageInstall::step("remove the folder " + *it);
        unlinkat(parent, leafOf(*it).c_str(), AT_REMOVEDIR);
        fsync(parent);
        close(parent);
    }
    return whole;
}

}  // namespace

void PackageInstall::setStepHook(const StepHook& hook) { s_stepHook = hook; }

void PackageInstall::step(const std::string& what) {
    if (s_stepHook) s_stepHook(what);
}

PackageInstall::PackageInstall(const std::string& storagePath) : _storagePath(storagePath) {}

PackageInstall::~PackageInstall() {
    if (_storageFd >= 0) clearStaging(_storageFd);
    closeFolders();
}

void PackageInstall::closeFolders() {
    if (_stagingFd >= 0) close(_stagingFd);
    if (_storageFd >= 0) close(_storageFd);
    _stagingFd = _storageFd = -1;
}

void PackageInstall::setVersionRecord(const std::string& versionKey, const std::string& downloadedKey,
                                      const std::string& version) {
    _versionKey = versionKey;
    _downloadedKey = downloadedKey;
    _version = version;
}

bool PackageInstall::open() {
    closeFolders();
    _storageFd = ::open(_storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_storageFd < 0) {
        log("AssetsManager: cannot open the storage folder %s: %s", _storagePath.c_str(), std::strerror(errno));
        return false;
    }
    // The staging folder holds what an unsettled journal needs to put the folder back.
    struct stat info;
    if (fstatat(_storageFd, UpdateJournal::fileName(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        log("AssetsManager: an install cut short is not settled yet in %s", _storagePath.c_str());
        closeFolders();  // the destructor then leaves the staging folder to the recovery
        return false;
    }
    clearStaging(_storageFd);
    if (mkdirat(_storageFd, stagingFolderName(), 0700) != 0 ||
        (_stagingFd = openat(_storageFd, stagingFolderName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
        const std::string path = _storagePath + stagingFolderName();
        log("AssetsManager: cannot make the staging folder %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

FILE* PackageInstall::createStaged(size_t index) {
    step("unpack entry " + std::to_string(index));
    // Another program may have put anything there since the folder was made.
    const int fd = FolderEntry::openFile(_stagingFd, stagedName(index).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;  // the caller's reason
        close(fd);
        errno = error;
    }
    return file;
}

void PackageInstall::addFolder(const std::string& name) { _entries.push_back({name, true, 0}); }

void PackageInstall::addFile(const std::string& name, size_t index) { _entries.push_back({name, false, index}); }

// Which folders are to be made and which files replaced, checked before anything changes:
// a link, a file where a folder must be or a folder where a file must be fails the
// install with the storage folder untouched.
bool PackageInstall::plan(UpdateJournal& journal) {
    std::map<std::string, size_t> lastOfName;
    for (const Entry& entry : _entries)
        if (!entry.folder) lastOfName[entry.name] = entry.index;
    std::set<std::string> folders;  // every folder the entries need
    std::set<std::string> missing;  // those of them to be made
    std::set<std::string> targets;
    // Where `name` is: 1 missing, 0 a folder or file as `folder` asks, -1 in the way.
    const auto look = [&](const std::string& name, bool folder) {
        if (missing.count(parentOf(name))) return 1;
        const int parent = openFolderAt(_storageFd, parentOf(name));
        struct stat info;
        const int found = parent < 0 ? -1 : fstatat(parent, leafOf(name).c_str(), &info, AT_SYMLINK_NOFOLLOW);
        const int error = errno;
        if (parent >= 0) close(parent);
        if (found != 0) return parent >= 0 && error == ENOENT ? 1 : -1;
        return (folder ? S_ISDIR(info.st_mode) : !S_ISDIR(info.st_mode)) ? 0 : -1;
    };
    for (const Entry& entry : _entries) {
        std::vector<std::string> needed;
        for (size_t slash = entry.name.find('/'); slash != std::string::npos; slash = entry.name.find('/', slash + 1))
            needed.push_back(entry.name.substr(0, slash));
        if (entry.folder && !entry.name.empty()) needed.push_back(entry.name);
        for (const std::string& folder : needed) {
            if (!folders.insert(folder).second) continue;
            const int where = targets.count(folder) ? -1 : look(folder, true);
            if (where < 0) {
                log("AssetsManager: cannot install \"%s\": \"%s\" is a link or a file, not a folder",
                    entry.name.c_str(), folder.c_str());
                return false;
            }
            if (where == 1) {
                missing.insert(folder);
                journal.folders.push_back(folder);
            }
        }
        if (entry.folder || lastOfName[entry.name] != entry.index) continue;
        const int where = folders.count(entry.name) ? -1 : look(entry.name, false);
        if (where < 0) {
            log("AssetsManager: cannot install \"%s\": a folder of that name is in the way", entry.name.c_str());
            return false;
        }
        targets.insert(entry.name);
        journal.moves.push_back({entry.index, where == 0, entry.name});
    }
    return true;
}

bool PackageInstall::makeFolders(const UpdateJournal& journal) {
    for (const std::string& folder : journal.folders) {
        step("make the folder " + folder);
        const int parent = openFolderAt(_storageFd, parentOf(folder));
        const bool made = parent >= 0 && mkdirat(parent, leafOf(folder).c_str(), 0755) == 0;
        const int error = errno;
        if (parent >= 0) close(parent);
        if (!made) {
            log("AssetsManager: cannot make the folder \"%s\": %s", folder.c_str(), std::strerror(error));
            return false;
        }
    }
    return true;
}

// The file it replaces is first linked into the staging folder, so that the rename puts
// the new file in its place in one step and the old one can be put back.
bool PackageInstall::moveFile(const UpdateJournal::Move& move) {
    const int parent = openFolderAt(_storageFd, parentOf(move.target));
    if (parent < 0) {
        log("AssetsManager: cannot install \"%s\": %s", move.target.c_str(), std::strerror(errno));
        return false;
    }
    const std::string leaf = leafOf(move.target);
    bool ok = true;
    if (move.replaces) {
        step("keep " + move.target + " aside");
        const std::string backup = backupName(move.index);
        // A file system without hard links: move the old file aside first.
        ok = linkat(parent, leaf.c_str(), _stagingFd, backup.c_str(), 0) == 0 ||
             renameat(parent, leaf.c_str(), _stagingFd, backup.c_str()) == 0;
        if (!ok) log("AssetsManager: cannot keep \"%s\" aside: %s", move.target.c_str(), std::strerror(errno));
    }
    if (ok) {
        step("move " + move.target + " into place");
        ok = renameat(_stagingFd, stagedName(move.index).c_str(), parent, leaf.c_str()) == 0;
        if (!ok) log("AssetsManager: cannot install \"%s\": %s", move.target.c_str(), std::strerror(errno));
    }
    close(parent);
    return ok;
}

// The moved names reach the disk before the journal says done.
void PackageInstall::syncFolders(const UpdateJournal& journal) {
    std::set<std::string> parents;
    for (const UpdateJournal::Move& move : journal.moves) parents.insert(parentOf(move.target));
    for (const std::string& folder : journal.folders) parents.insert(parentOf(folder));
    for (const std::string& name : parents) {
        const int fd = openFolderAt(_storageFd, name);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
}

bool PackageInstall::install() {
    UpdateJournal journal;
    journal.versionKey = _versionKey;
    journal.downloadedKey = _downloadedKey;
    journal.version = _version;
    if (_stagingFd < 0 || !plan(journal)) return false;
    fsync(_stagingFd);
    step("write the journal");
    if (!journal.write(_storageFd)) return false;
    bool ok = makeFolders(journal);
    for (size_t i = 0; ok && i < journal.moves.size(); ++i) ok = moveFile(journal.moves[i]);
    if (ok) {
        syncFolders(journal);
        journal.done = true;
        step("mark the journal done");
        ok = journal.write(_storageFd);
    }
    if (!ok) {
        if (rollBack(_storageFd, _stagingFd, journal)) {
            UpdateJournal::remove(_storageFd);
        } else {
            closeFolders();  // the journal and the staging folder stay for the recovery
        }
        log("AssetsManager: the package was not installed; the storage folder is as it was");
    }
    return ok;
}

void PackageInstall::finish(const std::string& storagePath) {
    const int fd = ::open(storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    UpdateJournal::remove(fd);
    close(fd);
}

bool PackageInstall::recover(const std::string& storagePath, const VersionStore& storeVersion) {
    const int storageFd = ::open(storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (storageFd < 0) return false;
    UpdateJournal journal;
    const UpdateJournal::Found found = UpdateJournal::read(storageFd, storagePath, journal);
    bool settled = found != UpdateJournal::Found::UNREADABLE;
    const bool any = found == UpdateJournal::Found::JOURNAL || found == UpdateJournal::Found::PART;
    if (any) {
        if (journal.done) {
            log("AssetsManager: an install was cut short after its last move; its version \"%s\" is stored",
                journal.version.c_str());
            if (!journal.versionKey.empty()) step("store the journal's version");
            settled = journal.versionKey.empty() || storeVersion(journal.versionKey, journal.downloadedKey, journal.version);
        } else {
            log("AssetsManager: an install was cut short; the files it replaced are put back");
            const int stagingFd = openat(storageFd, stagingFolderName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            settled = stagingFd >= 0 || !failedForNow();
            // A move that can never be undone ends the journal as a line that does not
            // read does: the moves before it are settled, and the files the later ones
            // replaced are kept aside below.
            const size_t undone = firstMoveNotUndone(storageFd, stagingFd, journal);
            if (settled && undone < journal.moves.size()) {
                log("AssetsManager: a folder is in the way of the move of \"%s\" in the update journal in %s; the moves before it are settled",
                    journal.moves[undone].target.c_str(), storagePath.c_str());
                journal.moves.resize(undone);
            }
            settled = settled && rollBack(storageFd, stagingFd, journal);
            if (stagingFd >= 0) close(stagingFd);
        }
    }
    // Only a whole journal of a done install accounts for the files it replaced: after any
    // other settling, a replaced file still in the staging folder has no other copy.
    const bool accounted = found == UpdateJournal::Found::JOURNAL && journal.done;
    if (settled && !accounted) settled = keepBackups(storageFd, storagePath);
    // Those a done journal accounts for go before it: found without it, they would be kept
    // aside for good by the next start (and by every start killed here, a folder each).
    const auto removeStaging = [&] {
        if (!exists(storageFd, stagingFolderName())) return;
        step("remove the staging folder");
        clearStaging(storageFd);
    };
    if (settled && accounted) removeStaging();
    if (settled && any) {
        step("remove the settled journal");
        UpdateJournal::remove(storageFd);
    }
    if (settled) removeStaging();
    close(storageFd);
    return settled;
}

}  // namespace stage::extension
