// The deprecated script class "STString" over stage::__String: checked bindings, each
// raising "#ferror in function '<name>'." on an argument mismatch. A nil where a text is
// expected reads as the empty text.

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"

#include "stage/foundation/__String.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <typeinfo>

namespace stage::lua_deprecated {

namespace {

namespace lw = stage::lua_words;

constexpr const char* kString = "STString";

__String* stringSelf(lua_State* L, const char* name) {
    void* address = tolua_tousertype(L, 1, nullptr);
    if (!address) luaInvalidSelfError(L, name);
    return lw::fromUserdataAddress<__String>(address);
}

std::string textAt(lua_State* L, int lo) {
    std::string text;
    luaval_to_std_string(L, lo, &text);
    return text;
}

void pushString(lua_State* L, __String* string) { object_to_luaval(L, kString, string); }

// The checks of a reader (self alone), then self.
__String* reader(lua_State* L, const char* name) {
    luaCheckArguments(L, name, {luaArgUserType("const STString")});
    return stringSelf(L, name);
}

int intValue(lua_State* L) {
    tolua_pushnumber(L, reader(L, "intValue")->intValue());
    return 1;
}
int uintValue(lua_State* L) {
    tolua_pushnumber(L, reader(L, "uintValue")->uintValue());
    return 1;
}
int floatValue(lua_State* L) {
    tolua_pushnumber(L, reader(L, "floatValue")->floatValue());
    return 1;
}
int doubleValue(lua_State* L) {
    tolua_pushnumber(L, reader(L, "doubleValue")->doubleValue());
    return 1;
}
int boolValue(lua_State* L) {
    tolua_pushboolean(L, reader(L, "boolValue")->boolValue());
    return 1;
}
int getCString(lua_State* L) {
    tolua_pushstring(L, reader(L, "getCString")->getCString());
    return 1;
}
int length(lua_State* L) {
    tolua_pushnumber(L, reader(L, "length")->length());
    return 1;
}

int compare(lua_State* L) {
    luaCheckArguments(L, "compare", {luaArgUserType("const STString"), luaArgString()});
    __String* self = stringSelf(L, "compare");
    const std::string other = textAt(L, 2);
    tolua_pushnumber(L, self->compare(other.c_str()));
    return 1;
}

// The other value must pass the usertype test for "const STObject": in practice only nil.
int isEqual(lua_State* L) {
    luaCheckArguments(L, "isEqual", {luaArgUserType(kString), luaArgUserType("const STObject")});
    __String* self = stringSelf(L, "isEqual");
    tolua_pushboolean(L, self->isEqual(static_cast<const Ref*>(tolua_tousertype(L, 2, nullptr))));
    return 1;
}

int create(lua_State* L) {
    luaCheckArguments(L, "create", {luaArgUserTable(kString), luaArgString()});
    pushString(L, __String::create(textAt(L, 2)));
    return 1;
}

// The length counts bytes of the data; a length beyond the data is refused (nil), and so
// is a nil text or a negative length.
int createWithData(lua_State* L) {
    luaCheckArguments(L, "createWithData", {luaArgUserTable(kString), luaArgString(), luaArgNumber()});
    size_t available = 0;
    const char* data = lua_isnil(L, 2) ? nullptr : lua_tolstring(L, 2, &available);
    const lua_Number wanted = tolua_tonumber(L, 3, 0);
    if (!data || !(wanted >= 0) || wanted > static_cast<lua_Number>(available)) {
        lua_pushnil(L);
        return 1;
    }
    const auto bytes = reinterpret_cast<const unsigned char*>(data);
    pushString(L, __String::createWithData(bytes, static_cast<size_t>(wanted)));
    return 1;
}

int createWithContentsOfFile(lua_State* L) {
    luaCheckArguments(L, "createWithContentsOfFile", {luaArgUserTable(kString), luaArgString()});
    pushString(L, __String::createWithContentsOfFile(textAt(L, 2)));
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"intValue", intValue},
    {"uintValue", uintValue},
    {"floatValue", floatValue},
    {"doubleValue", doubleValue},
    {"boolValue", boolValue},
    {"getCString", getCString},
    {"length", length},
    {"compare", compare},
    {"isEqual", isEqual},
    {"create", create},
    {"createWithData", createWithData},
    {"createWithContentsOfFile", createWithContentsOfFile},
    {nullptr, nullptr},
};

}  // namespace

void registerString(lua_State* L) {
    luaRegisterClass(L, "STString", kString, "st.Ref", typeid(__String).name(), kFunctions);
}

}  // namespace stage::lua_deprecated
