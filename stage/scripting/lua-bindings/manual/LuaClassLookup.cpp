#include "stage/scripting/lua-bindings/manual/LuaClassLookup.h"

#include <tolua++.h>

#include <initializer_list>

extern "C" {
#include <lauxlib.h>
}

namespace stage::lua_words {

namespace {

// Registry key of the state's table: class table -> its remembered places (name -> the
// class table of its chain that has the name).
const char kPlacesKey = 0;
// Registry key of a flag set when a class remembers a place, cleared when every place is
// forgotten: registering a class forgets the places of all others, and at start-up, with
// hundreds of classes and nothing remembered yet, walking them all each time was a third
// of the registration's cost.
const char kRememberedKey = 0;
// Registry key of the state's table: class table -> its lookup function, for the classes
// whose objects may still find their methods through the class tables themselves (see
// useNativeLookup). A class leaves it for good when one of its objects has a peer.
const char kNativeCandidatesKey = 0;

int absoluteIndex(lua_State* L, int index) {
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Pushes the state's table of places, or nil when no class has the lookup.
void pushPlaces(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kPlacesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void setRemembered(lua_State* L, bool remembered) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRememberedKey));
    lua_pushboolean(L, remembered);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool anyRemembered(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRememberedKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool remembered = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return remembered;
}

bool isClassTable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    index = absoluteIndex(L, index);
    pushPlaces(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool found = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return found;
}

void clearTable(lua_State* L, int index) {
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, index);  // clearing a field while traversing is allowed
    }
}

// Pushes the state's table of native-lookup candidates (made at the first call).
void pushNativeCandidates(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kNativeCandidatesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kNativeCandidatesKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// True when the table at index or a class table of its chain has variables or index
// operators, which only the runtime's lookup serves.
bool hasAccessors(lua_State* L, int index) {
    return anyInChain(L, index, [](lua_State* state, int table) {
        for (const char* name : {".get", ".set", ".geti", ".seti"}) {
            lua_pushstring(state, name);
            lua_rawget(state, table);
            const bool found = !lua_isnil(state, -1);
            lua_pop(state, 1);
            if (found) return true;
        }
        return false;
    });
}

// Objects of a class none of whose objects has a peer find their methods as plain
// tables do: the class table becomes its own __index, and the interpreter walks the class
// tables of the chain without calling into C (a method lookup is the hot path of every
// binding), at any depth: a class table passed costs the interpreter two table reads,
// a few nanoseconds, where a call of this lookup costs several times a whole walk. Names
// new to a class table and functions replaced there are seen at once, as the walk reads
// the tables themselves. (Copies of the bases' functions in each class table would spare
// the walk, but an assignment to a name a table already holds passes by no metamethod, so
// a function replaced in a base would go unseen by the copies below it.) Called from the
// class's lookup (upvalue 4 true while the class may switch) with the class table at
// index, for an object of that very class that has no peer.
void useNativeLookup(lua_State* L, int index) {
    if (hasAccessors(L, index)) {
        lua_pushboolean(L, 0);
        lua_replace(L, lua_upvalueindex(4));
        return;
    }
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, index);
    lua_rawset(L, index);
    // The bases too, up to the first that must keep its lookup: else the interpreter's
    // walk stops at a base's C lookup, and an inherited method (every method of an
    // abstract base) costs a C call more than an own one. A base is a candidate on the
    // same terms: none of its own objects has a peer yet, and it leaves the walk when one
    // gets one (objectMayHavePeer), as the class itself does.
    pushNativeCandidates(L);
    const int candidates = lua_gettop(L);
    lua_pushvalue(L, index);
    for (int depth = 0; depth < kMaxClassDepth && lua_getmetatable(L, -1); ++depth) {
        lua_remove(L, -2);
        const int base = lua_gettop(L);
        lua_pushvalue(L, base);
        lua_rawget(L, candidates);  // the base's lookup function, or nil
        if (!lua_isfunction(L, -1)) break;
        lua_getupvalue(L, -1, 4);
        const bool mayUseNative = lua_toboolean(L, -1);
        lua_pop(L, 2);
        if (!mayUseNative) break;
        lua_pushliteral(L, "__index");
        lua_pushvalue(L, base);
        lua_rawset(L, base);
    }
    lua_settop(L, candidates - 1);
}

// __index of a class table. Upvalues: the runtime's own lookup, the class's places, the
// class table, whether the class may still switch to the native lookup. The common case,
// a name found in the object's chain, stays in C; anything else (variables, names found
// nowhere) goes to the runtime's lookup.
int classIndex(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING) {
        lua_getfenv(L, 1);
        const bool peer = !lua_rawequal(L, -1, TOLUA_NOPEER);
        if (peer) {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            if (!lua_isnil(L, -1)) return 1;
            lua_settop(L, 3);
        }
        const int mt = 4;
        if (lua_getmetatable(L, 1)) {  // ud name env mt
            // Places hold for objects of this very class only.
            const bool own = lua_rawequal(L, mt, lua_upvalueindex(3));
            if (own) {
                lua_pushvalue(L, 2);
                lua_rawget(L, lua_upvalueindex(2));
                if (lua_istable(L, -1)) {
                    lua_pushvalue(L, 2);
                    lua_rawget(L, -2);
                    if (!lua_isnil(L, -1)) return 1;
                }
                lua_settop(L, mt);  // new to the class, or the name left that table: look again
                if (!peer && lua_toboolean(L, lua_upvalueindex(4))) useNativeLookup(L, mt);
            }
            for (int depth = 0; depth < kMaxClassDepth; ++depth) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (!lua_isnil(L, -1)) {
                    if (own) {
                        lua_pushvalue(L, 2);
                        lua_pushvalue(L, -3);
                        lua_rawset(L, lua_upvalueindex(2));
                        setRemembered(L, true);
                    }
                    return 1;
                }
                lua_pop(L, 1);
                lua_pushliteral(L, ".get");  // the class has variables: the runtime's rules
                lua_rawget(L, -2);
                const bool variables = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (variables || !lua_getmetatable(L, -1)) break;
                lua_remove(L, -2);
            }
        }
        lua_settop(L, 2);
    } else if (lua_type(L, 1) == LUA_TTABLE && lua_type(L, 2) == LUA_TSTRING) {
        // A class table inherits its bases' functions (an inherited create or new).
        if (lua_getmetatable(L, 1)) {
            for (int depth = 0; depth < kMaxClassDepth; ++depth) {
                lua_pushvalue(L, 2);
                lua_rawget(L, -2);
                if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
                lua_pop(L, 1);
                if (!lua_getmetatable(L, -1)) break;
                lua_remove(L, -2);
            }
        }
        lua_settop(L, 2);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// True when the table at index or a table of its metatable chain has variables.
bool hasVariables(lua_State* L, int index) {
    return anyInChain(L, index, [](lua_State* state, int table) {
        lua_pushliteral(state, ".set");
        lua_rawget(state, table);
        const bool variables = !lua_isnil(state, -1);
        lua_pop(state, 1);
        return variables;
    });
}

// __newindex of a class table (upvalue: the runtime's own, or nil), reached when a name
// new to a derived class table (or to a table whose metatable is this one) is set, or a
// field of an object. A table without variables gets the field as it is, which is all
// the runtime's would do (and which it cannot do below a class of this lookup); a name
// new to a class table makes every remembered place doubtful.
int classNewIndex(lua_State* L) {
    lua_settop(L, 3);
    const bool classTable = isClassTable(L, 1);
    // An object's field goes to its peer, made here at the first one: keep the object.
    const bool object = lua_type(L, 1) == LUA_TUSERDATA;
    if (object) lua_pushvalue(L, 1);
    if (object) lua_insert(L, 1);
    const int base = object ? 1 : 0;
    if (lua_istable(L, base + 1) && !hasVariables(L, base + 1)) {
        lua_rawset(L, 1);
    } else if (!lua_isnil(L, lua_upvalueindex(1))) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, base + 1);
        lua_call(L, 3, 0);
    } else {
        return luaL_error(L, "attempt to index a %s value", luaL_typename(L, base + 1));
    }
    if (classTable) classTablesChanged(L);
    if (object) objectMayHavePeer(L, 1);
    return 0;
}

// The script function rawset (upvalue: the original), which passes by __newindex.
int watchedRawset(lua_State* L) {
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
    lua_call(L, count, 1);
    if (isClassTable(L, 1)) classTablesChanged(L);
    return 1;
}

// A tolua function that may give an object a peer or a new class (upvalue: the
// original): the result's and the first argument's classes are checked afterwards.
int watchedPeerFunction(lua_State* L) {
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= count; ++i) lua_pushvalue(L, i);
    lua_call(L, count, LUA_MULTRET);
    const int results = lua_gettop(L) - count;
    if (count >= 1 && lua_type(L, 1) == LUA_TUSERDATA) objectMayHavePeer(L, 1);
    if (results >= 1 && lua_type(L, count + 1) == LUA_TUSERDATA) objectMayHavePeer(L, count + 1);
    return results;
}

void watchToluaFunctions(lua_State* L) {
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        for (const char* name : {"setpeer", "cast"}) {
            lua_getfield(L, -1, name);
            if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != watchedPeerFunction) {
                lua_pushcclosure(L, watchedPeerFunction, 1);
                lua_setfield(L, -2, name);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_pop(L, 1);
}

void watchNewIndex(lua_State* L, int index) {
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, index);
    if (lua_tocfunction(L, -1) == classNewIndex) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, classNewIndex, 1);
    lua_pushliteral(L, "__newindex");
    lua_insert(L, -2);
    lua_rawset(L, index);
}

// Pushes the state's table of places, made (and rawset watched) at the first class.
void pushOrMakePlaces(lua_State* L) {
    pushPlaces(L);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kPlacesKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "rawset");
    if (lua_isfunction(L, -1) && lua_tocfunction(L, -1) != watchedRawset) {
        lua_pushcclosure(L, watchedRawset, 1);
        lua_setglobal(L, "rawset");
    } else {
        lua_pop(L, 1);
    }
    watchToluaFunctions(L);
}

}  // namespace

void installClassLookup(lua_State* L, int index) {
    index = absoluteIndex(L, index);
    if (!lua_istable(L, index)) return;
    const int top = lua_gettop(L);
    lua_pushliteral(L, "__index");
    lua_rawget(L, index);  // the runtime's lookup, or this lookup from an earlier install
    if (lua_tocfunction(L, -1) == classIndex) {
        lua_getupvalue(L, -1, 1);
        lua_remove(L, -2);
    }
    if (!lua_iscfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    pushOrMakePlaces(L);  // runtime places
    lua_newtable(L);
    lua_pushvalue(L, index);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);     // places[class] = its own
    lua_remove(L, -2);     // runtime own
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_pushcclosure(L, classIndex, 4);
    pushNativeCandidates(L);
    lua_pushvalue(L, index);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);  // candidates[class] = its lookup
    lua_pop(L, 1);
    lua_pushliteral(L, "__index");
    lua_insert(L, -2);
    lua_rawset(L, index);

    // A name new to this class table passes by its base's __newindex (the root class's
    // metatable is the runtime's common one); one new to a derived class table or set on
    // an object, by this one's.
    watchNewIndex(L, index);
    if (lua_getmetatable(L, index)) watchNewIndex(L, lua_gettop(L));
    lua_settop(L, top);
}

void classTablesChanged(lua_State* L) {
    if (!anyRemembered(L)) return;
    setRemembered(L, false);
    pushPlaces(L);
    if (lua_istable(L, -1)) {
        const int places = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, places)) {
            clearTable(L, lua_gettop(L));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void objectMayHavePeer(lua_State* L, int index) {
    index = absoluteIndex(L, index);
    if (lua_type(L, index) != LUA_TUSERDATA) return;
    lua_getfenv(L, index);
    const bool peer = lua_istable(L, -1) && !lua_rawequal(L, -1, TOLUA_NOPEER);
    lua_pop(L, 1);
    if (!peer || !lua_getmetatable(L, index)) return;
    const int classTable = lua_gettop(L);
    pushNativeCandidates(L);
    lua_pushvalue(L, classTable);
    lua_rawget(L, -2);  // the class's lookup function, or nil for a class without one
    if (lua_isfunction(L, -1)) {
        lua_pushboolean(L, 0);
        lua_setupvalue(L, -2, 4);  // it stays
        lua_pushliteral(L, "__index");
        lua_pushvalue(L, -2);
        lua_rawset(L, classTable);
    }
    lua_settop(L, classTable - 1);
}

}  // namespace stage::lua_words
