#pragma once

#include "stage/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace stage {

// A read cursor over the bytes of a packed model bundle (not owned).
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override;

    void init(char* bytes, int64_t length);

    // Copies whole items only and gives their number: a trailing partial item is neither
    // counted nor consumed, so a truncated count or matrix never passes as complete.
    int64_t read(void* destination, int64_t itemSize, int64_t itemCount);
    // Origin 0 from the start, 1 from the position, 2 from the end. Unbounded: a position
    // past the end makes later reads give 0.
    bool seek(int64_t offset, int origin);
    // A 32-bit length and that many bytes; empty on a short read.
    std::string readString();
    // 16 floats, column by column.
    bool readMatrix(float* destination);

    int64_t tell() const { return _position; }
    // Bytes between the position and the end (0 past the end).
    int64_t remaining() const;
    // Whether itemCount items of itemSize bytes can still be read: counts read from a file
    // are checked with it before anything is sized by them.
    bool fits(uint64_t itemCount, uint64_t itemSize) const;

private:
    int64_t _position = 0;
    int64_t _length = 0;
    char* _bytes = nullptr;
};

}  // namespace stage
