/*
 * Maps a packed editor file into its object, attribute, node and string areas and checks the node
 * tree before reporting success. ReadCsbBinBuff calls mapBody, which inflates, copies or directly
 * uses the body and sets the area pointers, then checkTree, which walks the records from the root
 * and passes each to checkNode. Any failure resets the loader through forget. The header pointer,
 * and an uncompressed aligned body, point into the caller's buffer, so it must outlive their use.
 */
#include "stage/editor/data/CsbLoader.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "stage/foundation/Log.h"

// Node records are read in place as native structs.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "packed editor files are read in place on little-endian hosts only"
#endif

namespace editor {

namespace {

// Copying avoids a misaligned read, as nothing guarantees that these fields sit on a 4-byte
// boundary.
uint32_t csbU32(const char* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Header fields.
constexpr size_t kInflatedSizeAt = 64;
constexpr size_t kStoredSizeAt = 68;
constexpr size_t kAttributeAreaAt = 76;
constexpr size_t kNodeAreaAt = 80;
constexpr size_t kStringAreaAt = 84;

// Cannot clash with a real offset, since the attribute area's size fits in 32 bits.
constexpr uint64_t kNoDescriptor = ~uint64_t(0);

}  // namespace

CsbLoader::CsbLoader() = default;

CsbLoader::~CsbLoader() = default;

void CsbLoader::forget() {
    _header = nullptr;
    _root = nullptr;
    _objects = nullptr;
    _body = nullptr;
    _ownedBody.reset();
    _bodySize = 0;
    _attributes = nullptr;
    _nodes = nullptr;
    _strings = nullptr;
    _objectCount = _attributeAreaSize = _nodeCount = _stringAreaSize = _textsEnd = 0;
}

bool CsbLoader::ReadCsbBinBuff(char* buffer, size_t length) {
    // A loaded body is kept: a second call succeeds without looking at its buffer until forget
    // clears _body.
    if (_body != nullptr) return true;
    if (buffer == nullptr || length < kHeaderSize) {
        stage::log("CsbLoader: a file of %zu bytes is shorter than its %zu-byte header", buffer ? length : 0,
                   kHeaderSize);
        return false;
    }
    // The order matters: checkTree reads the pointers and counts that mapBody sets. Clearing after
    // a failure removes half-set areas and allows another attempt.
    if (!mapBody(buffer, length) || !checkTree()) {
        forget();
        return false;
    }
    return true;
}

bool CsbLoader::mapBody(char* buffer, size_t length) {
    _header = buffer;
    const uint32_t inflatedSize = csbU32(buffer + kInflatedSizeAt);
    const uint32_t storedSize = csbU32(buffer + kStoredSizeAt);
    const size_t available = length - kHeaderSize;

    if (storedSize != 0) {
        if (storedSize > available) {
            stage::log("CsbLoader: the compressed body of %u bytes exceeds the %zu bytes after the header", storedSize,
                       available);
            return false;
        }
        // Rejects an implausible declared size before allocating it. The product is taken in 64
        // bits so that a large stored size cannot wrap to a small limit.
        if (inflatedSize > uint64_t(storedSize) * kMaxInflateRatio) {
            stage::log("CsbLoader: no compressed body of %u bytes inflates to the declared %u bytes", storedSize,
                       inflatedSize);
            return false;
        }
        // An empty body still gets one byte, so _body is non-null and marks the loader as filled.
        _ownedBody.reset(new (std::nothrow) char[inflatedSize == 0 ? 1 : inflatedSize]);
        if (!_ownedBody) {
            stage::log("CsbLoader: no memory for a body of %u bytes", inflatedSize);
            return false;
        }
        uLongf produced = inflatedSize;
        const int result = uncompress(reinterpret_cast<Bytef*>(_ownedBody.get()), &produced,
                                      reinterpret_cast<const Bytef*>(buffer + kHeaderSize), storedSize);
        // The size is compared as well, because a shorter stream can inflate without error and
        // leave the end of the block unwritten.
        if (result != Z_OK || produced != inflatedSize) {
            stage::log("CsbLoader: the compressed body does not inflate to its declared %u bytes (zlib %d, %lu bytes)",
                       inflatedSize, result, static_cast<unsigned long>(produced));
            return false;
        }
        _body = _ownedBody.get();
        _bodySize = inflatedSize;
    } else if (reinterpret_cast<uintptr_t>(buffer + kHeaderSize) % alignof(stExpCsbNode) != 0) {
        // Node records are read as structs: a body the caller's buffer leaves misaligned
        // is read from an aligned copy.
        _ownedBody.reset(new (std::nothrow) char[available == 0 ? 1 : available]);
        if (!_ownedBody) {
            stage::log("CsbLoader: no memory for a body of %zu bytes", available);
            return false;
        }
        std::memcpy(_ownedBody.get(), buffer + kHeaderSize, available);
        _body = _ownedBody.get();
        _bodySize = available;
    } else {
        _body = buffer + kHeaderSize;
        _bodySize = available;
    }

    const uint64_t attributesAt = csbU32(buffer + kAttributeAreaAt);
    const uint64_t nodesAt = csbU32(buffer + kNodeAreaAt);
    const uint64_t stringsAt = csbU32(buffer + kStringAreaAt);
    // This order keeps the size subtractions below from wrapping. Equal offsets are allowed and
    // mean an empty area.
    if (!(attributesAt <= nodesAt && nodesAt <= stringsAt && stringsAt <= _bodySize)) {
        stage::log("CsbLoader: the areas (attributes at %u, nodes at %u, strings at %u) do not lie in order inside "
                   "a body of %zu bytes",
                   unsigned(attributesAt), unsigned(nodesAt), unsigned(stringsAt), _bodySize);
        return false;
    }
    // The body itself starts aligned by now, so an aligned area offset is what remains for reading
    // the first record as a struct.
    if (nodesAt % alignof(stExpCsbNode) != 0) {
        stage::log("CsbLoader: the node area at %u is not aligned to %zu bytes", unsigned(nodesAt),
                   alignof(stExpCsbNode));
        return false;
    }
    _objects = _body;
    // Division rounds down, so a partial record at the end of the area is not counted.
    _objectCount = uint32_t(attributesAt / kObjectRecordSize);
    _attributes = _body + attributesAt;
    _attributeAreaSize = uint32_t(nodesAt - attributesAt);
    _nodes = _body + nodesAt;
    _nodeCount = uint32_t((stringsAt - nodesAt) / kNodeRecordSize);
    _strings = _body + stringsAt;
    _stringAreaSize = uint32_t(_bodySize - stringsAt);
    _textsEnd = 0;
    // Finds the end of the last terminated text. In an area holding a, b, NUL, c, d this gives 3:
    // offsets 0 to 2 reach a NUL inside the area, 3 and 4 do not. validText then needs one
    // comparison instead of a scan.
    for (uint32_t i = _stringAreaSize; i > 0; --i) {
        if (_strings[i - 1] == '\0') {
            _textsEnd = i;
            break;
        }
    }
    if (_nodeCount == 0) {
        stage::log("CsbLoader: the node area holds no root record");
        return false;
    }
    _root = reinterpret_cast<stExpCsbNode*>(_nodes);
    return true;
}

bool CsbLoader::validText(uint32_t offset) const { return offset < _textsEnd; }

// Meaningful only for an offset that validText refused; it picks the wording for the log.
const char* CsbLoader::textFault(uint32_t offset) const {
    return offset < _stringAreaSize ? "has no NUL inside the string area" : "lies outside the string area";
}

uint64_t CsbLoader::attributeAt(int objectIndex, int attributeIndex) const {
    if (objectIndex < 0 || uint32_t(objectIndex) >= _objectCount || attributeIndex < 0) return kNoDescriptor;
    // The object record holds the byte offset of its first attribute at byte 8. The arithmetic is
    // in 64 bits, so large file values fail the bound below instead of wrapping back into the
    // area.
    const uint64_t first = csbU32(_objects + uint64_t(objectIndex) * kObjectRecordSize + 8);
    const uint64_t at = first + uint64_t(attributeIndex) * kAttributeRecordSize;
    return at + kAttributeRecordSize <= _attributeAreaSize ? at : kNoDescriptor;
}

// Checks one record's indexes and text offsets. Each index is tested before the record it selects
// is read, so the order of the tests must stay.
bool CsbLoader::checkNode(uint32_t index, const stExpCsbNode& node) {
    if (!validText(node.valueOffset)) {
        stage::log("CsbLoader: the value of node %u at %u %s", index, node.valueOffset, textFault(node.valueOffset));
        return false;
    }
    if (node.objectIndex >= 0) {
        if (uint32_t(node.objectIndex) >= _objectCount) {
            stage::log("CsbLoader: node %u names object kind %d of %u", index, node.objectIndex, _objectCount);
            return false;
        }
        if (!validText(objectNameOffset(node.objectIndex))) {
            stage::log("CsbLoader: the name of object kind %d %s", node.objectIndex,
                       textFault(objectNameOffset(node.objectIndex)));
            return false;
        }
        if (node.attributeIndex >= 0) {
            const uint64_t descriptor = attributeAt(node.objectIndex, node.attributeIndex);
            if (descriptor == kNoDescriptor) {
                stage::log("CsbLoader: node %u names attribute %d of object kind %d outside the attribute area", index,
                           node.attributeIndex, node.objectIndex);
                return false;
            }
            const char letter = _attributes[descriptor];
            if (letter < 'N' || letter > 'T') {
                stage::log("CsbLoader: attribute %d of object kind %d has the type letter 0x%02x", node.attributeIndex,
                           node.objectIndex, static_cast<unsigned char>(letter));
                return false;
            }
            if (!validText(csbU32(_attributes + descriptor + 4))) {
                stage::log("CsbLoader: the name of attribute %d of object kind %d %s", node.attributeIndex,
                           node.objectIndex, textFault(attributeNameOffset(node.objectIndex, node.attributeIndex)));
                return false;
            }
        }
    } else if (node.attributeIndex >= 0) {
        // Without an object kind but with an attribute index, the child fields change meaning:
        // childCount is a value kind from 0 to 6 and childrenOffset is the offset of the node's
        // name.
        if (node.childCount > 6) {
            stage::log("CsbLoader: leaf node %u has the value kind %u", index, node.childCount);
            return false;
        }
        if (!validText(node.childrenOffset)) {
            stage::log("CsbLoader: the name of leaf node %u at %u %s", index, node.childrenOffset,
                       textFault(node.childrenOffset));
            return false;
        }
    }
    return true;
}

bool CsbLoader::checkTree() {
    // Every record is reached once at most, through a run that lies after its parent, so
    // the walk (and any later walk) ends.
    std::vector<uint8_t> claimed(_nodeCount, 0);
    // An explicit stack, so a deeply nested file cannot exhaust the call stack.
    std::vector<uint32_t> pending{0};
    claimed[0] = 1;
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        const stExpCsbNode& node = *reinterpret_cast<const stExpCsbNode*>(_nodes + uint64_t(index) * kNodeRecordSize);
        if (!checkNode(index, node)) return false;
        // A leaf's child fields do not describe a run of records and must not be followed.
        if (node.isLeaf() || node.childCount == 0) continue;
        // The offset is in bytes from the start of the node area and must fall on a record
        // boundary, so that the division below is exact.
        if (node.childrenOffset % kNodeRecordSize != 0) {
            stage::log("CsbLoader: node %u has its children at %u, not on a record", index, node.childrenOffset);
            return false;
        }
        const uint64_t first = node.childrenOffset / kNodeRecordSize;
        // Also rules out the root as a child, since its index is 0.
        if (first <= index) {
            stage::log("CsbLoader: node %u has its children at record %u, not after its own", index, unsigned(first));
            return false;
        }
        // first is 64 bits wide, so adding a huge childCount cannot wrap past this test.
        if (first + node.childCount > _nodeCount) {
            stage::log("CsbLoader: node %u has %u children from record %u, past the %u records of the node area",
                       index, node.childCount, unsigned(first), _nodeCount);
            return false;
        }
        for (uint32_t child = uint32_t(first); child < first + node.childCount; ++child) {
            if (claimed[child]) {
                stage::log("CsbLoader: node record %u is claimed by two parents", child);
                return false;
            }
            // Claimed when pushed rather than when visited, so a second parent is caught at once
            // and pending never holds a record twice.
            claimed[child] = 1;
            pending.push_back(child);
        }
    }
    // Records that no parent's run reaches are left unchecked and do not fail the file.
    return true;
}

}  // namespace editor
