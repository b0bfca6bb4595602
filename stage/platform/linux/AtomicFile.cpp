#include "stage/platform/linux/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace stage {

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// Beside the file written; a name nobody else gives a file.
constexpr const char kTemporaryMark[] = ".partial-";
// Earlier versions' temporary files: the file's name, a dot and mkostemp's letters.
constexpr const char kEarlierMark[] = ".";
constexpr size_t kUniqueLetters = 6;

AtomicWriteStepHook g_stepHook = nullptr;

void step(const char* name) {
    if (g_stepHook)
        g_stepHook(name);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// The temporary file was created 0600 less the umask; an existing file at path that is
// stricter than that passes its mode on. Never loosens.
bool keepStricterMode(int fd, const std::string& path) {
    struct stat existing;
    if (::stat(path.c_str(), &existing) != 0)
        return true;  // a new file
    struct stat created;
    if (::fstat(fd, &created) != 0)
        return false;
    const mode_t now = created.st_mode & 07777;
    const mode_t wanted = now & existing.st_mode & kPrivateFile;
    return wanted == now || ::fchmod(fd, wanted) == 0;
}

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL); they have nothing to flush.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

std::string temporaryTemplate(const std::string& path) {
    return path + kTemporaryMark + std::string(kUniqueLetters, 'X');
}

// name is prefix and then mkostemp's letters: ASCII letters and digits, whatever the locale.
bool isNamedAsTemporary(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kUniqueLetters || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Asks `earlier` about the regular file seen as `seen` under name in the folder: opened
// without following a link and without waiting (should a pipe have taken the name since),
// and still under that name once asked.
bool takenForEarlierTemporary(int folder, const char* name, const struct stat& seen, EarlierTemporaryTest earlier) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened, now;
    const bool taken = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, seen) &&
                       earlier(fd) && ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, seen);
    ::close(fd);
    return taken;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the bytes to the new temporary file and syncs it, passing on the mode of the file
// at *replaced when there is one; 0, or the errno of the step that failed.
int writeAndSync(int fd, const std::string& bytes, const std::string* replaced) {
    if (!writeAll(fd, bytes))
        return errno;
    step("written");
    if (replaced && !keepStricterMode(fd, *replaced))
        return errno;
    if (::fsync(fd) != 0)
        return errno;
    step("synced");
    return 0;
}

// base, else base.1, base.2 and so on: the first of them not taken, linked to path.
std::string linkUnderNewName(const std::string& path, const std::string& base) {
    // A link fails when its name is taken, where a rename would replace the file.
    for (int n = 0; n < 10000; ++n) {
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        if (::link(path.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    std::string temp = temporaryTemplate(path);
    // Created 0600 less the umask, and never handed to a child process.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    step("created");
    int error = writeAndSync(fd, bytes, &path);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    step("renamed");
    return syncFolder(folderOf(path));
}

std::string writeNewFileAtomically(const std::string& base, const std::string& bytes) {
    std::string temp = temporaryTemplate(base);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    step("created");
    bool ok = writeAndSync(fd, bytes, nullptr) == 0;
    if (::close(fd) != 0)
        ok = false;
    const std::string written = ok ? linkUnderNewName(temp, base) : std::string();
    if (!written.empty())
        step("linked");
    ::unlink(temp.c_str());
    if (!written.empty())
        syncFolder(folderOf(base));
    return written;
}

std::string linkAsNewFile(const std::string& path, const std::string& base) {
    const std::string name = linkUnderNewName(path, base);
    if (!name.empty())
        syncFolder(folderOf(base));
    return name;
}

bool createPrivateFolder(const std::string& folder) {
    if (folder.empty())
        return false;
    // Each component in turn, from the root down; those that exist fail with EEXIST, and
    // whether the whole path ends up a folder is what counts.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (part.back() != '/')
            ::mkdir(part.c_str(), kPrivateFolder);
        if (slash == std::string::npos)
            break;
    }
    return isFolder(folder);
}

size_t removeTemporaryFiles(const std::vector<std::string>& bases, EarlierTemporaryTest earlier) {
    if (bases.empty())
        return 0;
    // The names the files of each base may have, now and as earlier versions named them.
    std::vector<std::pair<std::string, std::string>> prefixes;
    for (const std::string& base : bases) {
        const size_t slash = base.rfind('/');
        const std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
        prefixes.emplace_back(name + kTemporaryMark, name + kEarlierMark);
    }
    DIR* folder = ::opendir(folderOf(bases.front()).c_str());
    if (!folder)
        return 0;
    const int fd = ::dirfd(folder);
    size_t removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* entryName = entry->d_name;
        bool current = false, earlierNamed = false;
        for (const auto& [temporary, earlierTemporary] : prefixes) {
            current = current || isNamedAsTemporary(entryName, temporary);
            earlierNamed = earlierNamed || (earlier && isNamedAsTemporary(entryName, earlierTemporary));
        }
        struct stat st;
        if ((current || earlierNamed) && ::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && (current || takenForEarlierTemporary(fd, entryName, st, earlier)) &&
            ::unlinkat(fd, entryName, 0) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

void setAtomicWriteStepHook(AtomicWriteStepHook hook) {
    g_stepHook = hook;
}

}  // namespace stage
