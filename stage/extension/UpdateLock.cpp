#include "stage/extension/UpdateLock.h"

#include "stage/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stage::extension {

namespace {

// The lock file, opened without following a link; a link or a plain folder in its place is
// removed once and the open tried again. A lock file that does not open (no descriptor
// left) stays: another updater may hold it, and the next would lock a new one beside it.
// On failure errno is the open's own (a read-only file system, no descriptor left), not
// that of the look that follows it.
int openLockFile(int folderFd, bool create) {
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = openat(folderFd, UpdateLock::fileName(), flags, 0600);
        if (fd >= 0) return fd;
        error = errno;
        if (error == ENOENT || !create) break;
        struct stat info;
        if (fstatat(folderFd, UpdateLock::fileName(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(info.st_mode))
            break;
        if (!S_ISDIR(info.st_mode)) {
            unlinkat(folderFd, UpdateLock::fileName(), 0);
        } else {
            unlinkat(folderFd, UpdateLock::fileName(), AT_REMOVEDIR);
        }
    }
    errno = error;
    return -1;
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
