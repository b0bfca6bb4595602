#include "stage/foundation/SmallObjectPool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace stage {

SmallObjectPool& SmallObjectPool::shared() {
    // Never destroyed: objects may be released during static destruction.
    static SmallObjectPool* pool = new SmallObjectPool();
    return *pool;
}

SmallObjectPool::~SmallObjectPool() {
    for (void* chunk : _chunks) std::free(chunk);
}

void SmallObjectPool::addChunk() {
    void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (chunk == nullptr) throw std::bad_alloc();
    // Only a request: without huge pages the chunk works the same with small ones. The
    // first chunk waits for a second: a huge page is cleared (and may be compacted for) in
    // full at its first touch, which a small scene never repays; a growing one does.
    _chunks.push_back(chunk);
    if (_chunks.size() == 2) madvise(_chunks.front(), kChunkBytes, MADV_HUGEPAGE);
    if (_chunks.size() >= 2) madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
    _cursor = static_cast<char*>(chunk);
    _end = _cursor + kChunkBytes;
}

void* SmallObjectPool::allocate(size_t size) {
    if (size > kMaxSize) return ::operator new(size);
    const size_t sizeClass = classOf(size);
    std::lock_guard<std::mutex> lock(_mutex);
    if (FreeBlock* block = _free[sizeClass]) {
        _free[sizeClass] = block->next;
        return block;
    }
    const size_t bytes = (sizeClass + 1) * kStep;
    if (_cursor == nullptr || static_cast<size_t>(_end - _cursor) < bytes) {
        // The chunk's tail that is too short for this size goes to the smaller sizes.
        while (_cursor != nullptr && _end - _cursor >= static_cast<std::ptrdiff_t>(kStep)) {
            const size_t rest = static_cast<size_t>(_end - _cursor);
            const size_t restClass = classOf(rest < kMaxSize ? rest : kMaxSize);
            auto* block = reinterpret_cast<FreeBlock*>(_cursor);
            block->next = _free[restClass];
            _free[restClass] = block;
            _cursor += (restClass + 1) * kStep;
        }
        addChunk();
    }
    void* block = _cursor;
    _cursor += bytes;
    return block;
}

void SmallObjectPool::deallocate(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (size > kMaxSize) {
        ::operator delete(block);
        return;
    }
    const size_t sizeClass = classOf(size);
    std::lock_guard<std::mutex> lock(_mutex);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = _free[sizeClass];
    _free[sizeClass] = free;
}

size_t SmallObjectPool::chunkCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _chunks.size();
}

}  // namespace stage
