// Packed editor files: any bytes are mapped as a whole file; every accepted tree is walked
// through the five node operations, twice (the first walk may rewrite "null" strings).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "stage/editor/data/CsbLoader.h"

namespace {

void walkAll(editor::CsbLoader& loader) {
    std::vector<editor::stExpCsbNode*> pending{loader.GetRootNode()};
    volatile size_t sink = 0;
    while (!pending.empty()) {
        editor::stExpCsbNode* node = pending.back();
        pending.pop_back();
        const int type = node->GetType(&loader);
        if (type < 0 || type > 6) std::abort();
        sink = sink + std::strlen(node->GetName(&loader)) + std::strlen(node->GetValue(&loader));
        const int count = node->GetChildNum();
        editor::stExpCsbNode* children = node->GetChildArray(&loader);
        if ((count == 0) != (children == nullptr)) std::abort();
        for (int i = 0; i < count; ++i) pending.push_back(children + i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A buffer of exactly the input's size (the loader may write into it).
    std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(buffer.get(), data, size);
    editor::CsbLoader loader;
    if (!loader.ReadCsbBinBuff(buffer.get(), size)) {
        if (loader.GetRootNode() != nullptr) std::abort();
        return 0;
    }
    walkAll(loader);
    walkAll(loader);
    editor::stExpCsbNode* root = loader.GetRootNode();
    if (!loader.ReadCsbBinBuff(buffer.get(), size) || loader.GetRootNode() != root) std::abort();
    return 0;
}
