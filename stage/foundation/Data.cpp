/*
 * Manages ownership of the bytes: copies allocate their own block with malloc, moves take over the
 * pointer and empty the source, and clear frees the block and resets the size to 0.
 */
#include "stage/foundation/Data.h"

#include <cstdlib>
#include <cstring>

namespace stage {

const Data Data::Null;

Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        // Frees the old block first; overwriting the pointer alone would leak it.
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    // The old bytes go before the new ones are read, so the source must not lie inside this
    // buffer. That is why operator= skips self-assignment.
    clear();
    if (size < 1 || bytes == nullptr) {
        return;
    }
    auto* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) {
        return;
    }
    std::memcpy(fresh, bytes, static_cast<size_t>(size));
    _bytes = fresh;
    _size = size;
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    _bytes = bytes;
    _size = size;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace stage
