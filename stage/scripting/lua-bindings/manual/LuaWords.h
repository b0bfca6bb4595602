#pragma once

// What the generated wrappers are made of: one small holder per argument word, which
// converts one script value (read) and hands it to the engine (get), and one push per
// result word. The generator (lua-bindings/generator) writes wrappers such as
//
//   int lua_stage_Node_setPosition(lua_State* L) {
//       auto* self = lw::self<stage::Node>(L, "st.Node");
//       if (!self) return 0;
//       switch (lua_gettop(L) - 1) {
//       case 1:
//           { lw::Vec2 a2; if (a2.read(L, 2)) { self->setPosition(a2.get()); return 0; } }
//           break;
//       ...
//
// Holders never raise script errors: a value they do not accept makes read false, and
// the wrapper tries its next form or returns no results.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/physics/PhysicsContactData.h"
#include "stage/physics/PhysicsMaterial.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

extern "C" {
#include <lua.h>
}

#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace stage::lua_words {

// ---- self ----

// The engine address in argument 1 when it is a live object of type or of a type
// derived from it; null for anything else (another value, a foreign or destroyed object).
void* selfAddress(lua_State* L, const char* type);

template <class T>
T* self(lua_State* L, const char* type) {
    void* address = selfAddress(L, type);
    return address ? fromUserdataAddress<T>(address) : nullptr;
}

// The object in argument 1 of a class that scripts reach through a script type outside
// the "st.Ref" chain (an interface that engine objects add to their stage::Ref): a live
// object of type, or of any "st.Ref" type, whose Ref is of class T; null for anything else.
// Every object of such a type must be a stage::Ref (its userdata holds the Ref address).
void* refSelfAddress(lua_State* L, const char* type);

template <class T>
T* selfThroughRef(lua_State* L, const char* type) {
    void* address = refSelfAddress(L, type);
    return address ? dynamic_cast<T*>(static_cast<Ref*>(address)) : nullptr;
}

// Registers a class of a generated module (as luaRegisterClass does) with its functions
// bound to the class table, which is what makes self tests cheap, and with the method
// lookup of LuaClassLookup.h. A collector, where given, deletes the objects that the
// script's garbage collector owns (those its "new" made of a class that is no Ref).
void registerClass(lua_State* L, const char* className, const char* type, const char* baseType,
                   const char* runtimeName, const luaL_Reg* functions, lua_CFunction collector = nullptr);

template <class T>
int collect(lua_State* L) {
    delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The collector of T's objects that scripts own: none for reference-counted classes,
// which the autorelease pool and their owners release.
template <class T>
lua_CFunction collectorOf() {
    if constexpr (std::is_base_of_v<Ref, T>)
        return nullptr;
    else
        return &collect<T>;
}

// ---- argument words ----

// An integer that also reaches enumeration parameters (engine enumerations travel as int).
template <class I>
struct Integer {
    I value;
    operator I() const { return value; }
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    operator E() const {
        return static_cast<E>(value);
    }
};

template <class T, bool (*Read)(lua_State*, int, T*)>
struct ValueWord {
    T v{};
    bool read(lua_State* L, int lo) { return Read(L, lo, &v); }
    T& get() { return v; }
};

template <class I, bool (*Read)(lua_State*, int, I*)>
struct IntegerWord {
    I v{};
    bool read(lua_State* L, int lo) { return Read(L, lo, &v); }
    Integer<I> get() const { return {v}; }
};

using Int = IntegerWord<int, luaval_to_int32>;
using Uint = IntegerWord<unsigned int, luaval_to_uint32>;
// A one-byte parameter (an opacity) takes the low 8 bits when the call narrows it.
using Ushort = IntegerWord<unsigned short, luaval_to_uint16>;

// `ubyte`: read as ushort, the low 8 bits reach the engine (300 gives 44).
struct Ubyte {
    unsigned short v = 0;
    bool read(lua_State* L, int lo) { return luaval_to_uint16(L, lo, &v); }
    unsigned char get() const { return static_cast<unsigned char>(v & 0xFFu); }
};
using Ssize = IntegerWord<ssize_t, luaval_to_ssize>;
using Number = ValueWord<double, luaval_to_number>;
using Bool = ValueWord<bool, luaval_to_boolean>;
// Read as luaval_to_vec2 does, with the interned field names (as Color4F below): positions
// and offsets cross on every frame.
struct Vec2 {
    stage::Vec2 v{};
    bool read(lua_State* L, int lo);
    // Not const, as the other value words: some engine functions take the value by plain
    // reference.
    stage::Vec2& get() { return v; }
};
using Vec3 = ValueWord<stage::Vec3, luaval_to_vec3>;
using Vec4 = ValueWord<stage::Vec4, luaval_to_vec4>;
using Size = ValueWord<stage::Size, luaval_to_size>;
using Rect = ValueWord<stage::Rect, luaval_to_rect>;
using Color3B = ValueWord<stage::Color3B, luaval_to_color3b>;
using Color4B = ValueWord<stage::Color4B, luaval_to_color4b>;
// Read as luaval_to_color4f does, with the field names interned in the wrapper (its
// upvalues), so a call does not hash them again: scripts recolour emitters every frame.
struct Color4F {
    stage::Color4F v{};
    bool read(lua_State* L, int lo);
    const stage::Color4F& get() const { return v; }
};
using AffineTransform = ValueWord<stage::AffineTransform, luaval_to_affinetransform>;
using Mat4 = ValueWord<stage::Mat4, luaval_to_mat4>;  // starts as the identity
using FontDefinition = ValueWord<stage::FontDefinition, luaval_to_fontdefinition>;
using TTFConfig = ValueWord<stage::_ttfConfig, luaval_to_ttfconfig>;
using ValueMap = ValueWord<stage::ValueMap, luaval_to_stvaluemap>;
using Value = ValueWord<stage::Value, luaval_to_stvalue>;
using ValueMapIntKey = ValueWord<stage::ValueMapIntKey, luaval_to_stvaluemapintkey>;
using ValueVector = ValueWord<stage::ValueVector, luaval_to_stvaluevector>;
using StringVector = ValueWord<std::vector<std::string>, luaval_to_std_vector_string>;
using IntVector = ValueWord<std::vector<int>, luaval_to_std_vector_int>;
using NumberVector = ValueWord<std::vector<float>, luaval_to_std_vector_float>;
// Missing fields read as 0.
using PhysicsMaterial = ValueWord<stage::PhysicsMaterial, luaval_to_physics_material>;
// A text with every byte kept, zero bytes included (the older label classes take texts
// whole, and give them back whole).
using Bytes = ValueWord<std::string, luaval_to_std_string>;

// `BlendFunc`: a table {src = n, dst = n}; anything else (a field missing or not a
// number) is refused.
struct BlendFunc {
    stage::BlendFunc v{};
    bool read(lua_State* L, int lo);
    const stage::BlendFunc& get() const { return v; }
};

// A text for std::string and for C-string parameters alike: the characters up to the
// first zero byte, so that both kinds of parameter receive the same text.
struct String {
    std::string v;
    struct Text {
        const std::string& text;
        operator const std::string&() const { return text; }
        operator const char*() const { return text.c_str(); }
    };
    bool read(lua_State* L, int lo) {
        if (!luaval_to_std_string(L, lo, &v)) return false;
        v.resize(std::char_traits<char>::length(v.c_str()));
        return true;
    }
    Text get() const { return {v}; }
};

// An empty value of whatever the parameter is: an empty callback, a default blend function.
struct Empty {
    template <class T>
    operator T() const {
        return T();
    }
};

// `function` and `value`: any script value is counted, none is read.
struct Callback {
    bool read(lua_State*, int) { return true; }
    Empty get() const { return {}; }
};
using Unread = Callback;

// `st.T`: nil (a null pointer) or an object of the type or a derived one.
template <class T>
struct Object {
    T* v = nullptr;
    bool read(lua_State* L, int lo, const char* type) { return luaval_to_object<T>(L, lo, type, &v); }
    T* get() const { return v; }
};

// An object of a class that is not built: only nil is accepted.
template <class T>
struct Opaque {
    T* v = nullptr;
    bool read(lua_State* L, int lo, const char*) { return lua_isnil(L, lo); }
    T* get() const { return v; }
};

// `st.T!`: an object the engine needs; nil is refused.
template <class Holder>
struct Needed : Holder {
    bool read(lua_State* L, int lo, const char* type) { return Holder::read(L, lo, type) && this->v; }
};

// A `st.T!` word read again once no form took the arguments, to tell a refused call (nil,
// or an object already destroyed, where the engine needs one) from one that matches no
// form: nil or an object of the type, live or not. Nothing is converted or logged.
struct NeededKind {
    bool read(lua_State* L, int lo, const char* type) { return luaval_is_usertype(L, lo, type, 0); }
};

// A call refused for a nil at one of the positions where the engine needs an object:
// logged once, as a destroyed object is.
inline void logNilObjects(lua_State* L, std::initializer_list<int> positions) {
    for (int lo : positions) {
        if (lua_isnil(L, lo)) {
            logInvalidNativeObject();
            return;
        }
    }
}

// `st.T[]`: the array's objects of the type; other elements are skipped.
template <class T>
struct Objects {
    stage::Vector<T*> v;
    bool read(lua_State* L, int lo, const char* type) { return luaval_to_stvector(L, lo, &v, type); }
    stage::Vector<T*>& get() { return v; }
};

// ---- results ----

// A number; enumerations as signed 32-bit integers.
template <class N>
void pushNumber(lua_State* L, N n) {
    if constexpr (std::is_enum_v<N>)
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(n)));
    else
        lua_pushnumber(L, static_cast<lua_Number>(n));
}

inline void pushBool(lua_State* L, bool b) { lua_pushboolean(L, b); }

// The field names of the value tables that wrappers push. Every generated wrapper holds
// these names, interned once (as its upvalues from the third on), so a push takes them
// from there instead of hashing their texts again; a C function without it hashes them.
// These pushes read the upvalues of the running C function: call them only from a C
// function that the script state is running (hand-written code uses the *_to_luaval
// conversions).
enum class Field : int { x = 1, y, z, width, height, r, g, b, a };
// A new table of the named numbers.
void pushFields(lua_State* L, std::initializer_list<std::pair<Field, double>> fields);

inline void pushVec2(lua_State* L, const stage::Vec2& v) { pushFields(L, {{Field::x, v.x}, {Field::y, v.y}}); }
inline void pushVec3(lua_State* L, const stage::Vec3& v) {
    pushFields(L, {{Field::x, v.x}, {Field::y, v.y}, {Field::z, v.z}});
}
inline void pushSize(lua_State* L, const stage::Size& s) {
    pushFields(L, {{Field::width, s.width}, {Field::height, s.height}});
}
inline void pushRect(lua_State* L, const stage::Rect& r) {
    pushFields(L, {{Field::x, r.origin.x}, {Field::y, r.origin.y}, {Field::width, r.size.width},
                   {Field::height, r.size.height}});
}
inline void pushColor3B(lua_State* L, const stage::Color3B& c) {
    pushFields(L, {{Field::r, c.r}, {Field::g, c.g}, {Field::b, c.b}});
}
inline void pushColor4B(lua_State* L, const stage::Color4B& c) {
    pushFields(L, {{Field::r, c.r}, {Field::g, c.g}, {Field::b, c.b}, {Field::a, c.a}});
}
inline void pushColor4F(lua_State* L, const stage::Color4F& c) {
    pushFields(L, {{Field::r, c.r}, {Field::g, c.g}, {Field::b, c.b}, {Field::a, c.a}});
}
// The whole text, zero bytes included.
inline void pushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
inline void pushString(lua_State* L, const char* s) {
    if (s)
        lua_pushstring(L, s);
    else
        lua_pushnil(L);
}
inline void pushContactData(lua_State* L, const stage::PhysicsContactData* data) {
    if (data)
        physics_contactdata_to_luaval(L, data);
    else
        lua_pushnil(L);
}
// One value always: an empty (or byte) value, which the conversion does not push, as nil.
inline void pushValue(lua_State* L, const stage::Value& value) {
    const int top = lua_gettop(L);
    stvalue_to_luaval(L, value);
    if (lua_gettop(L) == top) lua_pushnil(L);
}

// ---- constructors ----

// A new T, or null when it cannot be made; autoreleased when it is reference-counted.
template <class T, class... Args>
T* construct(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if constexpr (std::is_base_of_v<Ref, T>) {
        if (object) object->autorelease();
    }
    return object;
}

// Pushes what "new" made: a reference-counted object under its script id; any other as a
// plain userdata that the script's garbage collector owns (the class's collector deletes
// it). Nil for a null object.
template <class T>
void pushNew(lua_State* L, const char* type, T* object) {
    if constexpr (std::is_base_of_v<Ref, T>) {
        object_to_luaval(L, type, object);
    } else {
        if (!object) {
            lua_pushnil(L);
            return;
        }
        tolua_pushusertype_internal(L, object, type, 0);
        if (lua_isuserdata(L, -1))
            tolua_register_gc(L, lua_gettop(L));
        else
            delete object;  // no script type to own it
    }
}

}  // namespace stage::lua_words
