#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace stage {

// Memory for the scene's many small, long-lived objects (nodes and sprites). Sizes go up
// in 64-byte steps to kMaxSize and are carved from 2 MiB chunks that the kernel is asked
// to back with huge pages: a scene of tens of thousands of sprites then spans a few dozen
// page-table entries instead of thousands, and a frame that walks all of it does not wait
// on address translation at every object (the first chunk asks for them only once a
// second is needed: a small scene touches a few small pages). Every block starts on a
// cache line.
// Freed blocks go back to a list per size and are used again; chunks are kept for the
// life of the process. Larger sizes go to the global allocator. Thread-safe.
class SmallObjectPool {
public:
    static constexpr size_t kStep = 64;
    static constexpr size_t kMaxSize = 4096;
    static constexpr size_t kChunkBytes = size_t{2} << 20;

    // The pool the scene's objects use.
    static SmallObjectPool& shared();

    SmallObjectPool() = default;
    ~SmallObjectPool();
    SmallObjectPool(const SmallObjectPool&) = delete;
    SmallObjectPool& operator=(const SmallObjectPool&) = delete;

    // Throws std::bad_alloc when no memory is left, as operator new does.
    void* allocate(size_t size);
    // `size` is the one given to allocate.
    void deallocate(void* block, size_t size) noexcept;

    // Chunks taken so far.
    size_t chunkCount() const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static size_t classOf(size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }
    void addChunk();

    mutable std::mutex _mutex;
    FreeBlock* _free[kMaxSize / kStep] = {};
    char* _cursor = nullptr;
    char* _end = nullptr;
    std::vector<void*> _chunks;
};

}  // namespace stage
