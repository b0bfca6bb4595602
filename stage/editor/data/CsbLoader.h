#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "stage/editor/data/stExpCsbNode.h"

namespace editor {

// Maps a packed editor file (".csb") held in the caller's buffer and makes its node tree
// readable. An 88-byte header, then a body (stored as is, or one zlib stream inflated into
// a buffer the loader owns) with four areas in order: object kinds, attribute
// descriptors, node records and NUL-terminated strings.
//
// The file comes from outside, so mapping checks it whole: the header against the file's
// length, the inflation, the areas, and every record, descriptor, child run and string the
// tree reaches. A file that fails any check is refused with a log line and leaves no root.
// Walking an accepted tree needs no further checks and always ends.
//
// The caller's buffer is never owned: keep it alive while the tree is walked and free it
// after the loader. GetValue may write into the body (see stExpCsbNode).
class CsbLoader {
public:
    static constexpr size_t kHeaderSize = 88;
    static constexpr uint32_t kObjectRecordSize = 12;
    static constexpr uint32_t kAttributeRecordSize = 8;
    static constexpr uint32_t kNodeRecordSize = 16;
    // No deflate stream inflates to more than about 1,032 times its own size.
    static constexpr uint64_t kMaxInflateRatio = 1032;

    CsbLoader();
    ~CsbLoader();
    CsbLoader(const CsbLoader&) = delete;
    CsbLoader& operator=(const CsbLoader&) = delete;

    // Maps a whole file of `length` bytes. False (and no root) when the file is refused.
    // A loader that has mapped a file keeps it: a second call changes nothing and says true.
    bool ReadCsbBinBuff(char* buffer, size_t length);
    // The first record of the node area; null until a file is mapped.
    stExpCsbNode* GetRootNode() const { return _root; }

private:
    friend struct stExpCsbNode;

    bool mapBody(char* buffer, size_t length);
    bool checkTree();
    bool checkNode(uint32_t index, const stExpCsbNode& node);
    bool validText(uint32_t offset) const;
    const char* textFault(uint32_t offset) const;
    // Offset of the attribute descriptor, inside the attribute area; ~0 when outside it.
    uint64_t attributeAt(int objectIndex, int attributeIndex) const;
    void forget();

    // Unchecked reads, for the records that mapping has checked.
    static uint32_t readU32(const char* at) {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    char* text(uint32_t offset) const { return _strings + offset; }
    uint32_t objectNameOffset(int objectIndex) const {
        return readU32(_objects + size_t(objectIndex) * kObjectRecordSize + 4);
    }
    const char* attributeRecord(int objectIndex, int attributeIndex) const {
        return _attributes + readU32(_objects + size_t(objectIndex) * kObjectRecordSize + 8) +
               size_t(attributeIndex) * kAttributeRecordSize;
    }
    char attributeLetter(int objectIndex, int attributeIndex) const {
        return *attributeRecord(objectIndex, attributeIndex);
    }
    uint32_t attributeNameOffset(int objectIndex, int attributeIndex) const {
        return readU32(attributeRecord(objectIndex, attributeIndex) + 4);
    }

    const char* _header = nullptr;
    stExpCsbNode* _root = nullptr;
    const char* _objects = nullptr;
    char* _body = nullptr;
    std::unique_ptr<char[]> _ownedBody;

    size_t _bodySize = 0;
    const char* _attributes = nullptr;
    char* _nodes = nullptr;
    char* _strings = nullptr;
    uint32_t _objectCount = 0;
    uint32_t _attributeAreaSize = 0;
    uint32_t _nodeCount = 0;
    uint32_t _stringAreaSize = 0;
    // Index of the string area's last NUL plus one: a text starting below it ends inside.
    uint32_t _textsEnd = 0;
};

}  // namespace editor
