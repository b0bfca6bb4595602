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

}  // namespace stage::extension
