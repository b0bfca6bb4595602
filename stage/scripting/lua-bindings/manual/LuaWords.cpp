#include "stage/scripting/lua-bindings/manual/LuaWords.h"

#include "stage/scripting/lua-bindings/manual/LuaClassLookup.h"

namespace stage::lua_words {

namespace {

// True when argument 1's metatable is the wrapper's class table (upvalue 1) or derives
// from it. Upvalue 2 remembers the last derived metatable accepted: calls on objects of
// one class skip the walk up its chain (the C++ classes behind a metatable never change
// their bases).
bool ofWrapperClass(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return false;
    if (lua_rawequal(L, -1, lua_upvalueindex(1)) || lua_rawequal(L, -1, lua_upvalueindex(2))) {
        lua_pop(L, 1);
        return true;
    }
    const bool derived = anyInChain(L, -1, [](lua_State* state, int table) {
        return lua_rawequal(state, table, lua_upvalueindex(1)) != 0;
    });
    if (!derived) {
        lua_pop(L, 1);
        return false;
    }
    lua_replace(L, lua_upvalueindex(2));
    return true;
}

const char* const kFieldNames[] = {"x", "y", "z", "width", "height", "r", "g", "b", "a"};
constexpr int kFieldCount = static_cast<int>(sizeof kFieldNames / sizeof kFieldNames[0]);
// The registry key of the state's table of field names.
char fieldNamesKey;

// Pushes the state's table of field names, made at the first call.
void pushFieldNames(lua_State* L) {
    lua_pushlightuserdata(L, &fieldNamesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, kFieldCount, 0);
    for (int i = 0; i < kFieldCount; ++i) {
        lua_pushstring(L, kFieldNames[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, &fieldNamesKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void pushFields(lua_State* L, std::initializer_list<std::pair<Field, double>> fields) {
    const int names = lua_upvalueindex(3);
    const bool interned = lua_type(L, names) == LUA_TTABLE;
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& field : fields) {
        if (interned)
            lua_rawgeti(L, names, static_cast<int>(field.first));
        else
            lua_pushstring(L, kFieldNames[static_cast<int>(field.first) - 1]);
        lua_pushnumber(L, field.second);
        lua_rawset(L, -3);
    }
}

namespace {

// Reads the number fields `first`, `first` + 1, ... of the table at lo into the targets,
// keyed by the wrapper's interned names (upvalue 3, which the caller has checked); false for
// anything but a table.
template <size_t N>
bool readInternedFloats(lua_State* L, int lo, Field first, float* const (&targets)[N]) {
    if (!lua_istable(L, lo)) return false;
    if (lo < 0) lo = lua_gettop(L) + lo + 1;
    for (size_t i = 0; i < N; ++i) {
        lua_rawgeti(L, lua_upvalueindex(3), static_cast<int>(first) + static_cast<int>(i));
        lua_rawget(L, lo);
        *targets[i] = luaNumberToFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

// True inside a call whose function holds the names as upvalue 3. C++ may read the stack
// at the state's base level too, where there is no function to ask.
bool hasInternedNames(lua_State* L) {
    lua_Debug level;
    return lua_getstack(L, 0, &level) && lua_type(L, lua_upvalueindex(3)) == LUA_TTABLE;
}

}  // namespace

bool Color4F::read(lua_State* L, int lo) {
    if (!hasInternedNames(L)) return luaval_to_color4f(L, lo, &v);
    float* const targets[] = {&v.r, &v.g, &v.b, &v.a};
    return readInternedFloats(L, lo, Field::r, targets);
}

bool Vec2::read(lua_State* L, int lo) {
    if (!hasInternedNames(L)) return luaval_to_vec2(L, lo, &v);
    float* const targets[] = {&v.x, &v.y};
    return readInternedFloats(L, lo, Field::x, targets);
}

void* selfAddress(lua_State* L, const char* type) {
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*)) return nullptr;
    // Generated wrappers carry their class table as upvalue 1: no type names to look up.
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE)
        return ofWrapperClass(L) ? *static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    if (!luaval_is_usertype(L, 1, type, 0)) return nullptr;
    return tolua_tousertype(L, 1, nullptr);
}

void* refSelfAddress(lua_State* L, const char* type) {
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*)) return nullptr;
    tolua_Error err;
    bool accepted = false;
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE)
        accepted = ofWrapperClass(L);
    else
        accepted = tolua_isusertype(L, 1, type, 0, &err);
    if (!accepted && !tolua_isusertype(L, 1, "st.Ref", 0, &err)) return nullptr;
    return *static_cast<void**>(lua_touserdata(L, 1));
}

bool BlendFunc::read(lua_State* L, int lo) {
    if (!lua_istable(L, lo)) return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    lua_getfield(L, lo, "src");
    lua_getfield(L, lo, "dst");
    const int top = lua_gettop(L);
    unsigned int src = 0, dst = 0;
    const bool numbers = lua_type(L, top - 1) == LUA_TNUMBER && lua_type(L, top) == LUA_TNUMBER &&
                         luaval_to_uint32(L, top - 1, &src) && luaval_to_uint32(L, top, &dst);
    if (numbers) {
        v.src = src;
        v.dst = dst;
    }
    lua_pop(L, 2);
    return numbers;
}

void registerClass(lua_State* L, const char* className, const char* type, const char* baseType,
                   const char* runtimeName, const luaL_Reg* functions, lua_CFunction collector) {
    luaRegisterClass(L, className, type, baseType, runtimeName, nullptr);
    luaL_getmetatable(L, type);  // the class table
    if (collector) {
        // Where tolua++'s collection looks (its default would free() a C++ object).
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, collector);
        lua_rawset(L, -3);
    }
    pushFieldNames(L);
    // Upvalues: the class table, the last derived class accepted, the field names.
    for (const luaL_Reg* function = functions; function && function->name; ++function) {
        lua_pushstring(L, function->name);
        lua_pushvalue(L, -3);
        lua_pushnil(L);
        lua_pushvalue(L, -4);
        lua_pushcclosure(L, function->func, 3);
        lua_rawset(L, -4);
    }
    lua_pop(L, 1);
    installClassLookup(L, -1);
    lua_pop(L, 1);
}

}  // namespace stage::lua_words
