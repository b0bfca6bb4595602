#pragma once

// Positional reads of packed scene nodes. Scene files are read by child position, and a
// hostile file may hold fewer children than a position names: every access checks the count.
#include <cstring>

#include "stage/editor/data/CsbLoader.h"

namespace editor {

// A run of sibling records: the first one and how many there are.
struct SceneCsbRun {
    stExpCsbNode* first = nullptr;
    int count = 0;

    stExpCsbNode* at(int index) const { return first != nullptr && index >= 0 && index < count ? first + index : nullptr; }
    // The child at `index` when its name is `name`, else null.
    stExpCsbNode* named(CsbLoader* loader, int index, const char* name) const {
        stExpCsbNode* node = at(index);
        return node != nullptr && std::strcmp(node->GetName(loader), name) == 0 ? node : nullptr;
    }
};

// The children of a node (none for a null node or a leaf).
inline SceneCsbRun sceneCsbChildren(CsbLoader* loader, stExpCsbNode* node) {
    if (node == nullptr || node->isLeaf()) return {};
    stExpCsbNode* first = node->GetChildArray(loader);
    return first != nullptr ? SceneCsbRun{first, node->GetChildNum()} : SceneCsbRun{};
}

// The value of a node, or null for an absent one.
inline const char* sceneCsbValue(CsbLoader* loader, stExpCsbNode* node) {
    return node != nullptr ? node->GetValue(loader) : nullptr;
}

}  // namespace editor
