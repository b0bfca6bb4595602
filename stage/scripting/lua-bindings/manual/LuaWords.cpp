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
// The wrappers' upvalues: the class table, the last derived class accepted, then the
// field names, one an upvalue (pushing an upvalue is the cheapest way to a key).
constexpr int kFirstNameUpvalue = 3;

int nameUpvalue(Field field) { return lua_upvalueindex(kFirstNameUpvalue - 1 + static_cast<int>(field)); }

// True when the running C function holds the interned field names (a generated wrapper).
// C++ may read the stack at the state's base level too, where there is no function to ask.
bool holdsFieldNames(lua_State* L) {
    lua_Debug level;
    return lua_getstack(L, 0, &level) && lua_type(L, nameUpvalue(Field::x)) == LUA_TSTRING;
}

}  // namespace

void pushFields(lua_State* L, std::initializer_list<std::pair<Field, double>> fields) {
    const bool interned = holdsFieldNames(L);
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& field : fields) {
        if (interned)
            lua_pushvalue(L, nameUpvalue(field.first));
        else
            lua_pushstring(L, kFieldNames[static_cast<int>(field.first) - 1]);
        lua_pushnumber(L, field.second);
        lua_rawset(L, -3);
    }
}

bool Color4F::read(lua_State* L, int lo) {
    if (!holdsFieldNames(L)) return luaval_to_color4f(L, lo, &v);
    if (lua_type(L, lo) != LUA_TTABLE) return false;
    if (lo < 0) lo = lua_gettop(L) + lo + 1;
    // The four values side by side, then read and dropped at once: the fewest calls
    // into the interpreter (this runs at every recolour of every emitter).
    lua_pushvalue(L, nameUpvalue(Field::r));
    lua_rawget(L, lo);
    lua_pushvalue(L, nameUpvalue(Field::g));
    lua_rawget(L, lo);
    lua_pushvalue(L, nameUpvalue(Field::b));
    lua_rawget(L, lo);
    lua_pushvalue(L, nameUpvalue(Field::a));
    lua_rawget(L, lo);
    v.r = luaNumberToFloat(lua_tonumber(L, -4));
    v.g = luaNumberToFloat(lua_tonumber(L, -3));
    v.b = luaNumberToFloat(lua_tonumber(L, -2));
    v.a = luaNumberToFloat(lua_tonumber(L, -1));
    lua_pop(L, 4);
    return true;
}

bool Vec2::read(lua_State* L, int lo) {
    if (!holdsFieldNames(L)) return luaval_to_vec2(L, lo, &v);
    if (lua_type(L, lo) != LUA_TTABLE) return false;
    if (lo < 0) lo = lua_gettop(L) + lo + 1;
    lua_pushvalue(L, nameUpvalue(Field::x));
    lua_rawget(L, lo);
    lua_pushvalue(L, nameUpvalue(Field::y));
    lua_rawget(L, lo);
    v.x = luaNumberToFloat(lua_tonumber(L, -2));
    v.y = luaNumberToFloat(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return true;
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
    // Upvalues: the class table, the last derived class accepted, the field names.
    const int classTable = lua_gettop(L);
    if (!lua_checkstack(L, 2 * kFieldCount + 4)) {
        lua_settop(L, classTable - 1);
        return;
    }
    for (const char* name : kFieldNames) lua_pushstring(L, name);
    for (const luaL_Reg* function = functions; function && function->name; ++function) {
        lua_pushstring(L, function->name);
        lua_pushvalue(L, classTable);
        lua_pushnil(L);
        for (int i = 1; i <= kFieldCount; ++i) lua_pushvalue(L, classTable + i);
        lua_pushcclosure(L, function->func, kFirstNameUpvalue - 1 + kFieldCount);
        lua_rawset(L, classTable);
    }
    lua_settop(L, classTable);
    installClassLookup(L, -1);
    lua_pop(L, 1);
}

}  // namespace stage::lua_words
