// The conversions every binding call goes through: value types read from script tables
// and pushed as tables, and a 1,000-entry variant map in both directions.

#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <string>

using namespace stage;

namespace {

// Owns a fresh Lua state with the standard libraries open, closed when the object goes out of
// scope. Its stack starts empty, so the first value pushed sits at index 1, which the reading
// benchmarks rely on.
class State {
public:
    State() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    lua_State* const L;
};

// Pushes the value of a Lua expression.
void pushExpression(lua_State* L, const char* expression) {
    // A bare expression is not a Lua chunk; the prefix makes "{x = 1, y = 2}" into "return {x = 1,
    // y = 2}", whose single result the call leaves on the stack.
    std::string chunk = std::string("return ") + expression;
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 1);
}

// The table is built once before the loop and stays at index 1, so parsing and table creation are
// not timed. DoNotOptimize keeps the compiler from dropping the result.
template <class T>
void readFromTable(benchmark::State& state, const char* table, bool (*read)(lua_State*, int, T*)) {
    State lua;
    pushExpression(lua.L, table);
    T value{};
    for (auto _ : state) {
        read(lua.L, 1, &value);
        benchmark::DoNotOptimize(value);
    }
}

template <class T>
void pushAsTable(benchmark::State& state, const T& value, void (*push)(lua_State*, const T&)) {
    State lua;
    for (auto _ : state) {
        push(lua.L, value);
        // Drops the pushed table, or the stack would grow with every iteration. The dropped tables
        // become garbage, so collector work can fall within the measured time.
        lua_settop(lua.L, 0);
    }
}

void BM_Vec2FromTable(benchmark::State& state) { readFromTable<Vec2>(state, "{x = 1, y = 2}", luaval_to_vec2); }
void BM_SizeFromTable(benchmark::State& state) {
    readFromTable<Size>(state, "{width = 3, height = 4}", luaval_to_size);
}
void BM_RectFromTable(benchmark::State& state) {
    readFromTable<Rect>(state, "{x = 1, y = 2, width = 3, height = 4}", luaval_to_rect);
}
void BM_Color4BFromTable(benchmark::State& state) {
    readFromTable<Color4B>(state, "{r = 1, g = 2, b = 3, a = 4}", luaval_to_color4b);
}
void BM_Vec2ToTable(benchmark::State& state) { pushAsTable(state, Vec2(1, 2), vec2_to_luaval); }
void BM_SizeToTable(benchmark::State& state) { pushAsTable(state, Size(3, 4), size_to_luaval); }
void BM_RectToTable(benchmark::State& state) { pushAsTable(state, Rect(1, 2, 3, 4), rect_to_luaval); }
void BM_Color4BToTable(benchmark::State& state) { pushAsTable(state, Color4B(1, 2, 3, 4), color4b_to_luaval); }

// 1,000 entries: texts, numbers and flags, with one small nested table in ten.
ValueMap makeMap() {
    ValueMap map;
    for (int i = 0; i < 1000; ++i) {
        std::string key = "key" + std::to_string(i);
        // By last digit of i: one nested vector, one flag, three numbers and five texts in every
        // ten. For example, key10 holds {10, "x"}, key13 holds 6.5 and key15 holds "text15".
        switch (i % 10) {
            case 0:
                map[key] = Value(ValueVector{Value(i), Value("x")});
                break;
            case 1:
                map[key] = Value(i % 2 == 0);
                break;
            case 2:
            case 3:
            case 4:
                map[key] = Value(i * 0.5);
                break;
            default:
                map[key] = Value("text" + std::to_string(i));
                break;
        }
    }
    return map;
}

void BM_ValueMapToLua(benchmark::State& state) {
    State lua;
    const ValueMap map = makeMap();
    for (auto _ : state) {
        stvaluemap_to_luaval(lua.L, map);
        lua_settop(lua.L, 0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(map.size()));
}

// The source table is pushed once and stays at index 1. Each iteration fills a new map, so
// allocating and destroying its entries is part of the time.
void BM_ValueMapFromLua(benchmark::State& state) {
    State lua;
    stvaluemap_to_luaval(lua.L, makeMap());
    for (auto _ : state) {
        ValueMap map;
        luaval_to_stvaluemap(lua.L, 1, &map);
        benchmark::DoNotOptimize(map);
    }
    // Must match the entry count in makeMap, since the map is not kept here to ask for its size.
    state.SetItemsProcessed(state.iterations() * 1000);
}

}  // namespace

BENCHMARK(BM_Vec2FromTable);
BENCHMARK(BM_SizeFromTable);
BENCHMARK(BM_RectFromTable);
BENCHMARK(BM_Color4BFromTable);
BENCHMARK(BM_Vec2ToTable);
BENCHMARK(BM_SizeToTable);
BENCHMARK(BM_RectToTable);
BENCHMARK(BM_Color4BToTable);
BENCHMARK(BM_ValueMapToLua);
BENCHMARK(BM_ValueMapFromLua);
