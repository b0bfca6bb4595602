/*
 * Walks a cursor over borrowed bytes. The read methods measure what is left through remaining(),
 * while seek() sets the position unchecked, so the bounds are applied at the next read and not at
 * the seek.
 */
#include "stage/3d/BundleReader.h"

#include <cstring>

namespace stage {

BundleReader::~BundleReader() = default;

void BundleReader::init(char* bytes, int64_t length) {
    _bytes = bytes;
    _length = length < 0 ? 0 : length;
    _position = 0;
}

int64_t BundleReader::remaining() const {
    if (_bytes == nullptr || _position < 0 || _position >= _length) return 0;
    return _length - _position;
}

bool BundleReader::fits(uint64_t itemCount, uint64_t itemSize) const {
    const uint64_t left = static_cast<uint64_t>(remaining());
    if (itemSize == 0) return true;
    // Dividing avoids the overflow that itemCount * itemSize could have: with 10 bytes left and
    // 4-byte items, 2 fit and 3 do not.
    return itemCount <= left / itemSize;
}

int64_t BundleReader::read(void* destination, int64_t itemSize, int64_t itemCount) {
    if (itemSize <= 0 || itemCount <= 0) return 0;
    const int64_t left = remaining();
    if (left == 0) return 0;
    // With 10 bytes left, a request for 3 items of 4 bytes copies 2, moves the position by 8 and
    // leaves 2 bytes.
    const int64_t whole = itemCount <= left / itemSize ? itemCount : left / itemSize;
    if (whole > 0) {
        std::memcpy(destination, _bytes + _position, static_cast<size_t>(whole * itemSize));
        _position += whole * itemSize;
    }
    return whole;
}

bool BundleReader::seek(int64_t offset, int origin) {
    if (_bytes == nullptr) return false;
    switch (origin) {
        case 0: _position = offset; return true;
        case 1: _position += offset; return true;
        case 2: _position = _length + offset; return true;
        default: return false;
    }
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (read(&length, 4, 1) != 1 || length == 0) return std::string();
    if (!fits(length, 1)) {
        // Jumping to the end makes later reads give 0, so text bytes are not taken for the next
        // field.
        _position = _length;
        return std::string();
    }
    std::string text(length, '\0');
    read(&text[0], 1, length);
    return text;
}

bool BundleReader::readMatrix(float* destination) {
    return read(destination, 4, 16) == 16;
}

}  // namespace stage
