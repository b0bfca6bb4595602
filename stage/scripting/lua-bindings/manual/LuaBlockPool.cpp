#include "stage/scripting/lua-bindings/manual/LuaBlockPool.h"

#include <cstdlib>
#include <cstring>

namespace stage {

LuaBlockPool::~LuaBlockPool() {
    for (void* chunk : _chunks) std::free(chunk);
}

void* LuaBlockPool::take(size_t size) {
    if (size == 0) return nullptr;
    if (size > kLargestPooled) return std::malloc(size);
    const size_t sizeClass = classOf(size);
    if (FreeBlock* block = _free[sizeClass]) {
        _free[sizeClass] = block->next;
        return block;
    }
    const size_t bytes = (sizeClass + 1) * kGranule;
    if (_carveLeft < bytes) {
        // The rest of the old chunk goes to the free list of its size, if it has one.
        if (_carveLeft >= kGranule) give(_carve, _carveLeft / kGranule * kGranule);
        void* chunk = std::malloc(kChunkBytes);
        if (chunk == nullptr) return nullptr;
        _chunks.push_back(chunk);
        _carve = static_cast<char*>(chunk);
        _carveLeft = kChunkBytes;
    }
    void* block = _carve;
    _carve += bytes;
    _carveLeft -= bytes;
    return block;
}

void LuaBlockPool::give(void* block, size_t size) {
    if (block == nullptr) return;
    if (size > kLargestPooled) {
        std::free(block);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    const size_t sizeClass = classOf(size);
    freed->next = _free[sizeClass];
    _free[sizeClass] = freed;
}

void* LuaBlockPool::allocate(void* pool, void* block, size_t oldSize, size_t newSize) {
    auto* self = static_cast<LuaBlockPool*>(pool);
    // The interpreter passes the block's size with the block (0 for a new one).
    if (block == nullptr) oldSize = 0;
    if (newSize == 0) {
        self->give(block, oldSize);
        return nullptr;
    }
    if (block == nullptr) return self->take(newSize);
    if (oldSize > kLargestPooled && newSize > kLargestPooled) return std::realloc(block, newSize);
    if (oldSize <= kLargestPooled && newSize <= kLargestPooled && classOf(oldSize) == classOf(newSize)) return block;
    void* moved = self->take(newSize);
    // A failed move leaves the old block as it was, as realloc does.
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    self->give(block, oldSize);
    return moved;
}

}  // namespace stage
