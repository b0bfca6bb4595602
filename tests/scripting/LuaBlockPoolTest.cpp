#include "stage/scripting/lua-bindings/manual/LuaBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace stage {
namespace {

void poolFill(void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool poolHolds(const void* block, size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7)) return false;
    return true;
}

// Growing and shrinking keeps the bytes that fit, within a size class, across classes and
// to and from the C heap.
TEST(LuaBlockPoolTest, ResizingKeepsTheContent) {
    enum class Where { Same, Moved, Either };
    struct Case {
        size_t from;
        size_t to;
        Where where;
    };
    const Case cases[] = {
        {17, 32, Where::Same},  // one class
        {32, 17, Where::Same},
        {16, 17, Where::Moved},  // the next class
        {48, 8, Where::Moved},
        {100, 256, Where::Moved},
        {256, 257, Where::Moved},  // pooled to the C heap
        {300, 200, Where::Moved},  // and back
        {300, 5000, Where::Either},  // heap to heap: the C library may grow it in place
    };
    LuaBlockPool pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* block = LuaBlockPool::allocate(&pool, nullptr, 0, c.from);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        poolFill(block, c.from, 3);
        void* resized = LuaBlockPool::allocate(&pool, block, c.from, c.to);
        ASSERT_NE(resized, nullptr);
        if (c.where != Where::Either) {
            EXPECT_EQ(resized == block, c.where == Where::Same);
        }
        EXPECT_TRUE(poolHolds(resized, c.from < c.to ? c.from : c.to, 3));
        poolFill(resized, c.to, 5);  // the whole new size is usable
        EXPECT_EQ(LuaBlockPool::allocate(&pool, resized, c.to, 0), nullptr);
    }
}

// A freed small block is the next one handed out of its class; other classes and blocks
// in use are left alone.
TEST(LuaBlockPoolTest, FreedBlocksAreReusedByClass) {
    LuaBlockPool pool;
    void* a = pool.take(40);
    void* b = pool.take(40);
    void* other = pool.take(100);
    ASSERT_TRUE(a && b && other);
    EXPECT_NE(a, b);
    poolFill(b, 40, 9);
    pool.give(a, 40);
    EXPECT_EQ(pool.take(100) == a, false);
    EXPECT_EQ(pool.take(33), a);  // 33 and 40 share the class of 48
    EXPECT_TRUE(poolHolds(b, 40, 9));
    EXPECT_EQ(pool.take(0), nullptr);
    pool.give(nullptr, 40);
}

// Many live blocks of mixed sizes, freed and made again in random order, never overlap.
TEST(LuaBlockPoolTest, LiveBlocksNeverOverlap) {
    LuaBlockPool pool;
    std::mt19937 random(20261217);
    struct Live {
        void* block;
        size_t size;
        unsigned char seed;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            const size_t at = random() % live.size();
            ASSERT_TRUE(poolHolds(live[at].block, live[at].size, live[at].seed));
            LuaBlockPool::allocate(&pool, live[at].block, live[at].size, 0);
            live[at] = live.back();
            live.pop_back();
        } else {
            const size_t size = 1 + random() % 400;
            const auto seed = static_cast<unsigned char>(step);
            void* block = LuaBlockPool::allocate(&pool, nullptr, 0, size);
            ASSERT_NE(block, nullptr);
            poolFill(block, size, seed);
            live.push_back({block, size, seed});
        }
    }
    for (const Live& l : live) {
        EXPECT_TRUE(poolHolds(l.block, l.size, l.seed));
        LuaBlockPool::allocate(&pool, l.block, l.size, 0);
    }
    EXPECT_GT(pool.chunkBytes(), 0u);
}

// A whole interpreter runs on the pool: tables, strings and closures made and collected.
TEST(LuaBlockPoolTest, InterpreterRunsOnThePool) {
    auto* pool = new LuaBlockPool();
    lua_State* L = lua_newstate(LuaBlockPool::allocate, pool);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char* script =
        "local sum = 0\n"
        "for i = 1, 50000 do\n"
        "  local p = { x = i, y = -i, name = 'p' .. i, list = { i, i + 1 } }\n"
        "  sum = sum + p.x + p.y + #p.name + p.list[2]\n"
        "end\n"
        "collectgarbage('collect')\n"
        "return sum";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    double expected = 0;
    for (int i = 1; i <= 50000; ++i) expected += 1 + std::to_string(i).size() + i + 1;
    EXPECT_EQ(lua_tonumber(L, -1), expected);
    lua_close(L);
    delete pool;
}

}  // namespace
}  // namespace stage
