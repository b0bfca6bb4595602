#include "stage/extension/UpdateLock.h"
#include "stage/extension/FolderEntry.h"

#include "stage/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stage::extension {

namespace {

// The lock file, never opened through a link nor when it is anything but a regular file:
// a link, a FIFO, a folder and all in it, in its place is removed and a file made there.
// Without `create` the file is made only in place of such a thing (a folder holding
// anything of that name was updated before). A lock file that does not open (no descriptor
// left) stays: another updater may hold it, and the next would lock a new one beside it.
// On failure errno is the open's own (a read-only file system, no descriptor left).
int openLockFile(int folderFd, bool create) {
    struct stat info;
    if (!create && fstatat(folderFd, UpdateLock::fileName(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return FolderEntry::openFile(folderFd, UpdateLock::fileName(), O_RDWR | O_CREAT, 0600);
}

}  // namespace

UpdateLock::Result UpdateLock::lock(const std::string& storagePath, bool create, bool wait) {
    unlock();
    const int folderFd = open(storagePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = folderFd < 0 ? -1 : openLockFile(folderFd, create);
    const int openError = errno;
    if (folderFd >= 0) close(folderFd);
    if (fd < 0) {
        if (create) log("AssetsManager: cannot lock the storage folder %s: %s", storagePath.c_str(), std::strerror(openError));
        return Result::FAILED;
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::BUSY : Result::FAILED;
    }
    _fd = fd;
    return Result::LOCKED;
}

void UpdateLock::unlock() {
    if (_fd < 0) return;
    close(_fd);  // lets the lock go
    _fd = -1;
}

}  // namespace stage::extension
