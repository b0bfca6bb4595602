#pragma once

// Engine objects, and vectors of them, between scripts and the engine: one instance of
// each template per engine type that a generated wrapper passes or returns.
//
// A userdata of a reference-counted object holds the object's stage::Ref address (so
// that a class with several bases reads back right); other objects are held as
// themselves.

#include "stage/foundation/Log.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lua.h>
}

#include <tolua++.h>

#include <string>
#include <type_traits>
#include <typeinfo>

namespace stage::lua_words {

template <class T>
void* toUserdataAddress(T* object) {
    if constexpr (std::is_base_of_v<Ref, T>)
        return static_cast<Ref*>(const_cast<std::remove_const_t<T>*>(object));
    else
        return const_cast<std::remove_const_t<T>*>(object);
}

// Classes outside the reference count that the engine deletes behind their script
// values (physics worlds and joints) list the objects that exist: `fromLiveAddress`.
template <class T, class = void>
struct ListsLiveObjects : std::false_type {};
template <class T>
struct ListsLiveObjects<T, std::void_t<decltype(T::fromLiveAddress(static_cast<const void*>(nullptr)))>>
    : std::true_type {};

// The object a userdata address stands for; the caller has tested the userdata's type.
// Null for an object of a listing class that no longer exists, or that is now another
// kind (its address taken again).
template <class T>
T* fromUserdataAddress(void* address) {
    if constexpr (std::is_base_of_v<Ref, T>)
        return static_cast<T*>(static_cast<Ref*>(address));
    else if constexpr (ListsLiveObjects<T>::value)
        return dynamic_cast<T*>(T::fromLiveAddress(address));
    else
        return static_cast<T*>(address);
}

// The script type registered for the engine class T itself, or null.
template <class T>
const char* registeredTypeOf() {
    auto found = g_luaType.find(typeid(T).name());
    return found != g_luaType.end() ? found->second.c_str() : nullptr;
}

// The two lines that report an object argument with no object behind it: a destroyed
// object, or nil where the engine needs an object.
inline void logInvalidNativeObject() {
    stage::log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, __LINE__, "luaval_to_object");
    stage::log("Invalid Native Object");
}

// Pushes a reference-counted object under its most derived registered type (else type);
// nil when neither is registered.
inline void pushRef(lua_State* L, Ref* object, const char* type) {
    toluafix_pushusertype_stobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
}

}  // namespace stage::lua_words

// Pushes one value: nil for a null object, else the object under the script type of its
// most derived registered class, falling back to type; nil when no script type is
// registered under either name.
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* object) {
    using namespace stage::lua_words;
    if (!L) return;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    using Plain = std::remove_const_t<T>;
    Plain* plain = const_cast<Plain*>(object);
    if constexpr (std::is_base_of_v<stage::Ref, Plain>) {
        pushRef(L, plain, type);
    } else {
        if constexpr (std::is_polymorphic_v<Plain>) {
            if (auto* ref = dynamic_cast<stage::Ref*>(plain)) {
                pushRef(L, ref, type);
                return;
            }
        }
        // Not reference-counted: a plain push, kept out of the value root.
        tolua_pushusertype_internal(L, plain, getLuaTypeName(plain, type), 0);
    }
}

// True when the value at lo is nil or an object of type (or of a type derived from it);
// *out then holds the object, null for nil and for an object already destroyed (which is
// logged; nil, a valid argument wherever an object may be left out, is not). False, with
// *out unchanged, for anything else.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** out) {
    if (!L || !out || lo > lua_gettop(L)) return false;
    if (!luaval_is_usertype(L, lo, type, 0)) return false;
    *out = stage::lua_words::fromUserdataAddress<T>(luaval_to_usertype_address(L, lo));
    if (!*out && !lua_isnil(L, lo)) stage::lua_words::logInvalidNativeObject();
    return true;
}

// Appends the objects of the array at lo (elements 1 to its length) that are live
// objects of type, or of the element class's registered type when type is null, and
// skips every other element. False when the value is not a table.
template <class T>
bool luaval_to_stvector(lua_State* L, int lo, stage::Vector<T>* out, const char* type = nullptr) {
    static_assert(std::is_pointer_v<T>, "a vector of engine objects");
    using Element = std::remove_pointer_t<T>;
    if (!L || !out || !lua_istable(L, lo)) return false;
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    if (!type) type = stage::lua_words::registeredTypeOf<Element>();
    if (!type) return true;
    const int length = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, lo, i);
        const int element = lua_gettop(L);  // tolua++ needs absolute positions
        if (lua_type(L, element) == LUA_TUSERDATA && luaval_is_usertype(L, element, type, 0)) {
            if (void* address = tolua_tousertype(L, element, nullptr))
                out->pushBack(stage::lua_words::fromUserdataAddress<Element>(address));
        }
        lua_pop(L, 1);
    }
    return true;
}

namespace stage::lua_words {

// Pushes an element of a container result under its own class's registered type; false,
// with nothing pushed, for a null object or one of an unregistered class.
inline bool pushRegisteredElement(lua_State* L, Ref* object) {
    if (!object) return false;
    auto found = g_luaType.find(typeid(*object).name());
    if (found == g_luaType.end()) return false;
    if (toluafix_pushusertype_stobject(L, static_cast<int>(object->_ID), &object->_luaID, object,
                                       found->second.c_str()) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace stage::lua_words

// Pushes a new array of the vector's objects that have a registered class, in order and
// without holes.
template <class T>
void stvector_to_luaval(lua_State* L, const stage::Vector<T>& objects) {
    if (!L) return;
    lua_newtable(L);
    int index = 1;
    for (T object : objects) {
        if (stage::lua_words::pushRegisteredElement(L, object)) lua_rawseti(L, -2, index++);
    }
}

// Pushes a new table of the map's objects that have a registered class, under their
// keys; null objects and objects of unregistered classes are left out.
template <class T>
void stmap_string_key_to_luaval(lua_State* L, const stage::Map<std::string, T>& objects) {
    if (!L) return;
    lua_newtable(L);
    for (const auto& entry : objects) {
        if (!stage::lua_words::pushRegisteredElement(L, entry.second)) continue;
        lua_pushlstring(L, entry.first.data(), entry.first.size());  // the whole key
        lua_insert(L, -2);
        lua_rawset(L, -3);
    }
}

// Collects the objects among the arguments 2 to count + 1: values that are not userdata
// are skipped, as are objects of another class than T's (type, or T's registered type)
// and destroyed objects. False when count is 0 or an argument is a userdata that is no
// engine object at all (not derived from "st.Ref").
template <class T>
bool luavals_variadic_to_stvector(lua_State* L, int count, stage::Vector<T>* out, const char* type = nullptr) {
    static_assert(std::is_pointer_v<T>, "a vector of engine objects");
    using Element = std::remove_pointer_t<T>;
    if (!L || !out || count <= 0) return false;
    if (!type) type = stage::lua_words::registeredTypeOf<Element>();
    const int last = count + 1 < lua_gettop(L) ? count + 1 : lua_gettop(L);
    for (int i = 2; i <= last; ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        if (!luaval_is_usertype(L, i, "st.Ref", 0)) return false;
        if (!type || !luaval_is_usertype(L, i, type, 0)) continue;
        if (void* address = tolua_tousertype(L, i, nullptr))
            out->pushBack(stage::lua_words::fromUserdataAddress<Element>(address));
    }
    return true;
}
