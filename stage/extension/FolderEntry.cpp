#include "stage/extension/FolderEntry.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stage::extension {

namespace {

// Deep enough for anything the updater makes; a deeper tree is left as it is rather than
// taking a descriptor and a stack frame per level without end.
constexpr int kMaxDepth = 64;

bool removeAt(int folderFd, const char* name, int depth) {
    if (unlinkat(folderFd, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= kMaxDepth) return false;
    const int fd = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        removeAt(dirfd(dir), entry->d_name, depth + 1);
    }
    closedir(dir);
    return unlinkat(folderFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

bool FolderEntry::remove(int folderFd, const char* name) { return removeAt(folderFd, name, 0); }

int FolderEntry::openFile(int folderFd, const char* name, int flags, mode_t mode) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Looked at before it is opened, and what was opened looked at again: the open
        // itself never waits and never follows a link.
        struct stat info;
        if (fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return -1;
        } else if (!S_ISREG(info.st_mode)) {
            if (!remove(folderFd, name)) {
                errno = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
                return -1;
            }
            continue;
        }
        const int fd = openat(folderFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd < 0) {
            // A link, FIFO, socket or device made since the look, or a folder (EISDIR when
            // opened for writing): removed, and looked at once more.
            if (errno != ELOOP && errno != ENXIO && errno != EISDIR && errno != ENODEV) return -1;
            const int error = errno;
            if (!remove(folderFd, name)) {
                errno = error;
                return -1;
            }
            continue;
        }
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
        close(fd);
        remove(folderFd, name);
    }
    errno = EEXIST;  // replaced again while it was opened
    return -1;
}

}  // namespace stage::extension
