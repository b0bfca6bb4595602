/*
 * Copies bytes into an anonymous mapping of its own and tells whether a pointer lies inside that
 * copy, so a test can tell data used in place from data copied elsewhere.
 */
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace stage::test {

// A copy of a file's bytes that ends exactly where an unreadable page begins: any read
// past the file's end faults.
class GuardedFile {
public:
    explicit GuardedFile(const std::string& bytes) : _size(bytes.size()) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages, plus one for the guard: with 4096-byte pages, 5000 bytes map
        // 12288, and the data starts at 12288 - 4096 - 5000 = 3192.
        _mapped = (_size + page - 1) / page * page + page;
        void* area = mmap(nullptr, _mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) return;
        _area = static_cast<char*>(area);
        mprotect(_area + _mapped - page, page, PROT_NONE);
        _data = _area + _mapped - page - _size;
        if (_size != 0) std::memcpy(_data, bytes.data(), _size);
    }
    ~GuardedFile() {
        if (_area != nullptr) munmap(_area, _mapped);
    }
    GuardedFile(const GuardedFile&) = delete;
    GuardedFile& operator=(const GuardedFile&) = delete;

    char* data() const { return _data; }
    size_t size() const { return _size; }
    bool contains(const void* p) const {
        const char* c = static_cast<const char*>(p);
        return c >= _data && c < _data + _size;
    }

private:
    size_t _size;
    size_t _mapped = 0;
    char* _area = nullptr;
    char* _data = nullptr;
};

}  // namespace stage::test
