#pragma once

#include <cstdint>

namespace editor {

class CsbLoader;

// One 16-byte node record of a packed editor file, read in place from the loader's body.
// Only the records a loader hands out (its root and the children reached from it) may be
// used: the loader checked every one of them when it mapped the file, so none of the
// operations below reads outside the body.
struct stExpCsbNode {
    int16_t objectIndex;     // object kind; negative: none
    int16_t attributeIndex;  // attribute of that kind; negative: none
    uint8_t childCount;      // children; a leaf (no kind, an attribute) keeps its value kind here
    uint8_t padding[3];
    uint32_t valueOffset;     // value text, in the string area
    uint32_t childrenOffset;  // first child, in the node area; a leaf's name, in the string area

    // Value kind: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
    int GetType(CsbLoader* loader);
    const char* GetName(CsbLoader* loader);
    // Never null. A string node whose text is "null" reads (now and later) as "".
    char* GetValue(CsbLoader* loader);
    // The stored count; a leaf has none.
    int GetChildNum();
    // The first child (the others follow it), or null for a node without children.
    stExpCsbNode* GetChildArray(CsbLoader* loader);

    bool isLeaf() const { return objectIndex < 0 && attributeIndex >= 0; }
};
static_assert(sizeof(stExpCsbNode) == 16, "a node record is 16 bytes");

}  // namespace editor
