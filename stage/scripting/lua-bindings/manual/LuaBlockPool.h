#pragma once

#include <cstddef>
#include <vector>

namespace stage {

// The memory of one script state. The interpreter makes and drops small blocks all the
// time (every table a binding returns is two of them, freed again by the collector in
// bursts); blocks up to kLargestPooled bytes come from free lists per 16-byte size class,
// carved from chunks that live as long as the pool, larger ones from the C heap.
class LuaBlockPool {
public:
    static constexpr size_t kLargestPooled = 256;

    LuaBlockPool() = default;
    ~LuaBlockPool();
    LuaBlockPool(const LuaBlockPool&) = delete;
    LuaBlockPool& operator=(const LuaBlockPool&) = delete;

    // The interpreter's allocation function (lua_Alloc) with the pool as its user data.
    static void* allocate(void* pool, void* block, size_t oldSize, size_t newSize);

    void* take(size_t size);
    void give(void* block, size_t size);
    // Bytes of the chunks carved so far.
    size_t chunkBytes() const { return _chunks.size() * kChunkBytes; }

private:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kClasses = kLargestPooled / kGranule;
    static constexpr size_t kChunkBytes = 64 * 1024;

    struct FreeBlock {
        FreeBlock* next;
    };
    static size_t classOf(size_t size) { return (size - 1) / kGranule; }

    FreeBlock* _free[kClasses] = {};
    std::vector<void*> _chunks;
    char* _carve = nullptr;  // the unused end of the newest chunk
    size_t _carveLeft = 0;
};

}  // namespace stage
