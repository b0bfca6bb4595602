#pragma once

// Permission helpers for tests of files the engine writes.

#include <string>
#include <sys/stat.h>

namespace stage::test {

// The permission bits of path; 07777 (no real file has them all) when it cannot be read.
inline mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Sets the process umask for one scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : _old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t _old;
};

}  // namespace stage::test
