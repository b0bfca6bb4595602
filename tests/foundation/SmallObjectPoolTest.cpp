/*
 * Exercises a pool that hands out memory blocks in 64-byte size steps from larger chunks. Callers
 * pass the size again when they free a block, and that size decides which later requests can get
 * it back. The tests fill blocks with known values and read them back, which exposes overlap or
 * double use, both in one thread and with four threads on the same pool.
 */
#include "stage/foundation/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace stage {
namespace {

bool onCacheLine(const void* p) { return reinterpret_cast<uintptr_t>(p) % SmallObjectPool::kStep == 0; }

TEST(SmallObjectPoolTest, BlocksAreAlignedAndDoNotOverlap) {
    SmallObjectPool pool;
    // 63, 64 and 65 lie around a step boundary, so both exact fits and round-ups are covered.
    const size_t sizes[] = {1, 63, 64, 65, 696, 1100, 4095, 4096};
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (int round = 0; round < 3; ++round) {
        for (size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(pool.allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(onCacheLine(block)) << size;
            // Three rounds of eight sizes give 24 blocks, so the fill values 0 to 23 are all
            // different.
            std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
            blocks.emplace_back(block, size);
        }
    }
    // Every block still holds its own pattern: no block was handed out twice or overlaps.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& [block, size] = blocks[i];
        EXPECT_TRUE(std::all_of(block, block + size, [i](unsigned char b) { return b == (i & 0xff); })) << i;
    }
    for (const auto& [block, size] : blocks) pool.deallocate(block, size);
}

TEST(SmallObjectPoolTest, FreedBlocksAreUsedAgainBySize) {
    SmallObjectPool pool;
    void* a = pool.allocate(700);
    void* b = pool.allocate(100);
    pool.deallocate(a, 700);
    EXPECT_NE(pool.allocate(100), a);  // another size class
    EXPECT_EQ(pool.allocate(641), a);  // same 64-byte step as 700 (641 to 704)
    pool.deallocate(b, 100);
    // 100 and 128 both fall in the step from 65 to 128, so b comes back.
    EXPECT_EQ(pool.allocate(128), b);
}

TEST(SmallObjectPoolTest, NewChunksWhenOneIsFullAndLargeSizesGoElsewhere) {
    SmallObjectPool pool;
    EXPECT_EQ(pool.chunkCount(), 0u);
    std::vector<void*> blocks;
    // More than one chunk's worth of sprite-sized blocks.
    const size_t count = SmallObjectPool::kChunkBytes / 1152 + 10;
    // 1100 rounds up to 1152 (18 steps of 64), so this count is ten blocks more than one chunk can
    // hold.
    for (size_t i = 0; i < count; ++i) blocks.push_back(pool.allocate(1100));
    EXPECT_EQ(pool.chunkCount(), 2u);
    // The first chunk's short tail went to the smaller sizes instead of being lost.
    const size_t before = pool.chunkCount();
    void* small = pool.allocate(64);
    EXPECT_EQ(pool.chunkCount(), before);
    pool.deallocate(small, 64);
    for (void* block : blocks) pool.deallocate(block, 1100);

    // One byte over the limit must still give usable memory, and freeing it takes the same size.
    void* large = pool.allocate(SmallObjectPool::kMaxSize + 1);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, SmallObjectPool::kMaxSize + 1);
    pool.deallocate(large, SmallObjectPool::kMaxSize + 1);
    pool.deallocate(nullptr, 10);
}

TEST(SmallObjectPoolTest, ThreadsShareOnePool) {
    SmallObjectPool pool;
    auto work = [&pool](int seed) {
        std::vector<std::pair<int*, size_t>> mine;
        for (int i = 0; i < 2000; ++i) {
            // Sizes run from 64 to 1087, so threads compete for many of the same size classes.
            const size_t size = 64 + static_cast<size_t>((seed * 31 + i * 17) % 1024);
            auto* block = static_cast<int*>(pool.allocate(size));
            *block = seed;
            mine.emplace_back(block, size);
            // Freeing the oldest block on every third pass mixes reuse with allocation; a changed
            // seed would mean another thread got a live block.
            if (i % 3 == 0) {
                EXPECT_EQ(*mine.front().first, seed);
                pool.deallocate(mine.front().first, mine.front().second);
                mine.erase(mine.begin());
            }
        }
        for (const auto& [block, size] : mine) {
            EXPECT_EQ(*block, seed);
            pool.deallocate(block, size);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work, t + 1);
    // The workers hold a reference to the pool, so they must finish before it goes out of scope.
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace stage
