#pragma once

#include <sys/types.h>

namespace stage {

// An owned byte buffer, the result of every file read. The bytes come from the C
// allocator (malloc) and are freed with free(); a plain value type, not reference counted.
class Data {
public:
    // Shared empty buffer: what a failed file read returns.
    static const Data Null;

    constexpr Data() noexcept = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Replaces the contents with a copy of size bytes. A size below 1 (or a failed
    // allocation) leaves the buffer empty.
    void copy(const unsigned char* bytes, ssize_t size);

    // Adopts bytes (which must come from malloc) without copying. The previous bytes
    // are NOT freed: fastSet(nullptr, 0) is how a caller takes the bytes over after
    // reading getBytes().
    void fastSet(unsigned char* bytes, ssize_t size);

    // Frees the bytes and empties the buffer.
    void clear();

    // True when there are no bytes or the size is 0.
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace stage
