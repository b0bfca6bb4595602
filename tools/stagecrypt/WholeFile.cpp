#include "WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace stagecrypt {

namespace {

// A run's file beside `leaf` is "." + leaf + ".partial-" and its process number (then
// "-2", "-3" ... when that is taken): no other run writes it. The leading dot keeps it out
// of what the folder form packs, so no game file has such a name. When that name would be
// longer than the folder takes, the leaf is cut to fit and followed by "~" and a hash of the
// whole leaf: still a name of this leaf alone, and the same on every run, so that the next
// one finds what a killed run left.
constexpr size_t kNumberRoom = 10 + 4;  // the longest process number, then "-100"

std::string partialPrefix(const std::string& leaf, size_t nameMax) {
    const std::string tail = ".partial-";
    if (1 + leaf.size() + tail.size() + kNumberRoom <= nameMax) return "." + leaf + tail;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : leaf) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    const std::string cutTail = std::string("~") + hex + tail;
    const size_t room = nameMax > 1 + cutTail.size() + kNumberRoom ? nameMax - 1 - cutTail.size() - kNumberRoom : 0;
    return "." + leaf.substr(0, room) + cutTail;
}

// The longest name the folder takes.
size_t nameMaxOf(int folderFd) {
    const long max = fpathconf(folderFd, _PC_NAME_MAX);
    return max > 0 ? size_t(max) : size_t(NAME_MAX);
}

bool isPartialOf(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || name[prefix.size()] == '\0') return false;
    for (const char* c = name + prefix.size(); *c; ++c)
        if ((*c < '0' || *c > '9') && *c != '-') return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` in the folder is still the file open as `fd`.
bool stillNamed(int folderFd, const std::string& name, int fd) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

// A run holds its file locked (flock) from its making until it is renamed over OUT, so
// one whose lock is free was left by a run that was killed: it goes.
void removeLeftFiles(int folderFd, const std::string& prefix) {
    std::vector<std::string> names;
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd)) {
        while (const dirent* entry = readdir(dir))
            if (isPartialOf(entry->d_name, prefix)) names.push_back(entry->d_name);
        closedir(dir);
    } else if (listFd >= 0) {
        close(listFd);
    }
    for (const std::string& name : names) {
        const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            stillNamed(folderFd, name, fd))
            unlinkat(folderFd, name.c_str(), 0);
        close(fd);  // lets the lock go
    }
}

// The run's own new file, its name `prefix` and a number, locked, its name in `name`; -1
// when none can be made.
int createOwnFile(int folderFd, const std::string& prefix, mode_t mode, std::string& name) {
    const std::string base = prefix + std::to_string(getpid());
    for (int n = 1; n <= 100; ++n) {
        name = n == 1 ? base : base + "-" + std::to_string(n);
        const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // left by a run of this number killed earlier
            return -1;
        }
        // Another run may have found it unlocked, before this lock, and removed it.
        if (flock(fd, LOCK_EX) != 0 || stillNamed(folderFd, name, fd)) return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool readWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    text = buffer.str();
    return true;
}

bool writeWhole(const fs::path& path, const char* data, size_t size) {
    const std::string leaf = path.filename().string();
    if (leaf.empty()) {
        errno = EISDIR;
        return false;
    }
    const fs::path folder = path.parent_path();
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const std::string prefix = partialPrefix(leaf, nameMaxOf(folderFd));
    removeLeftFiles(folderFd, prefix);
    // A file already at path keeps its permissions: the new one is made private and given
    // them before any byte is written, so the bytes are never more open than the old ones.
    struct stat existing;
    const bool keepMode = fstatat(folderFd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
    std::string name;
    const int lockFd = createOwnFile(folderFd, prefix, keepMode ? 0600 : 0666, name);
    int failure = lockFd < 0 ? errno : 0;  // the first step's that failed
    if (lockFd >= 0) {
        // A file system without permissions refuses this; the file then stays private.
        if (keepMode) (void)fchmod(lockFd, existing.st_mode & 0777);
        // Written and closed through a second descriptor: a write the file system put off
        // fails its close, while the lock, on the first, holds until the rename is done.
        const int fd = dup(lockFd);
        if (fd < 0 || !writeAll(fd, data, size)) failure = errno;
        if (fd >= 0 && close(fd) != 0 && failure == 0) failure = errno;
        if (failure == 0 && renameat(folderFd, name.c_str(), folderFd, leaf.c_str()) != 0) failure = errno;
        if (failure != 0) unlinkat(folderFd, name.c_str(), 0);
        close(lockFd);
    }
    close(folderFd);
    errno = failure;
    return failure == 0;
}

}  // namespace stagecrypt
