/*
 * Registers the script class st.SBProxy, through which scripts create readers, load node trees
 * from files and attach callbacks to nodes. Each method resolves its proxy with proxySelf, which
 * raises for a bad self, then checks the argument count and returns no value when it doesn't fit.
 * Types of arguments are handled case by case: some raise, some become null.
 */
#include "stage/builder/SBReader.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/scripting/lua-bindings/manual/SBProxy.h"

extern "C" {
#include <lauxlib.h>
}

#include <string>

namespace lw = stage::lua_words;
using stage::SBProxy;

namespace {

constexpr const char* kProxyType = "st.SBProxy";

// Never returns null: luaL_error leaves by a long jump or an exception, so callers can use the
// result unchecked.
SBProxy* proxySelf(lua_State* L, const char* method) {
    SBProxy* proxy = lw::self<SBProxy>(L, kProxyType);
    if (!proxy) luaL_error(L, "st.SBProxy.%s: argument 1 is not a live st.SBProxy", method);
    return proxy;
}

int proxyCreate(lua_State* L) {
    if (!lua_istable(L, 1)) return luaL_error(L, "st.SBProxy.create: argument 1 is not the class table");
    if (lua_gettop(L) != 1) return 0;
    object_to_luaval(L, kProxyType, SBProxy::create());
    return 1;
}

int proxyCreateReader(lua_State* L) {
    SBProxy* proxy = proxySelf(L, "createSBReader");
    if (lua_gettop(L) != 1) return 0;
    object_to_luaval(L, "st.SBReader", proxy->createSBReader());
    return 1;
}

int proxyReadFile(lua_State* L) {
    SBProxy* proxy = proxySelf(L, "readSBFromFile");
    const int argc = lua_gettop(L);
    if (argc != 3 && argc != 4) return 0;
    std::string name;
    // Numbers count as names since lua_tostring turns them into text. Any other type is passed on
    // as a null name, which differs from an empty string.
    const bool named = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER;
    if (named) name = lua_tostring(L, 2);
    builder::SBReader* reader = nullptr;
    if (!luaval_to_object(L, 3, "st.SBReader", &reader)) {
        // Nil is accepted and means no reader; any other value that isn't a reader raises.
        if (!lua_isnil(L, 3)) return luaL_error(L, "st.SBProxy.readSBFromFile: argument 3 is not a st.SBReader");
        reader = nullptr;
    }
    // The owner flag defaults to true: with self, name and reader the count is 3. A fourth
    // argument decides by Lua truth, so false or nil turns it off.
    const bool owner = argc == 3 || lua_toboolean(L, 4);
    stage::Node* root = proxy->readSBFromFile(named ? name.c_str() : nullptr, reader, owner);
    object_to_luaval(L, "st.Node", root);
    return 1;
}

int proxyNodeTypeName(lua_State* L) {
    SBProxy* proxy = proxySelf(L, "getNodeTypeName");
    if (lua_gettop(L) != 2) return 0;
    stage::Node* node = nullptr;
    // A value that is no node is looked up as null instead of raising.
    if (!luaval_to_object(L, 2, "st.Node", &node)) node = nullptr;
    const char* name = proxy->getNodeTypeName(node);
    if (name) lua_pushstring(L, name);
    else lua_pushnil(L);
    return 1;
}

int proxySetCallback(lua_State* L) {
    SBProxy* proxy = proxySelf(L, "setCallback");
    const int argc = lua_gettop(L);
    if (argc != 3 && argc != 4) return 0;
    stage::Node* node = nullptr;
    if (!luaval_to_object(L, 2, "st.Node", &node) || !node) return 0;
    // Without a fourth argument the mask is 1. The function is taken after the node has passed its
    // check, so a refused call takes none.
    const int mask = argc == 4 ? stage::luaReadInt(L, 4) : 1;
    proxy->setCallback(node, stage::luaTakeFunction(L, 2 + 1), mask);
    return 0;
}

int proxyRemoveCache(lua_State* L) {
    SBProxy* proxy = proxySelf(L, "removeCache");
    if (lua_gettop(L) != 1) return 0;
    proxy->removeCache();
    return 0;
}

}  // namespace

int register_stage_extension_SBProxy(lua_State* L) {
    if (!L) return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "st", 0);
    tolua_beginmodule(L, "st");
    tolua_usertype(L, kProxyType);
    // Declares st.Layer as the base, so its methods work on a proxy too. Every tolua_beginmodule
    // needs its tolua_endmodule, in reverse order.
    tolua_cclass(L, "SBProxy", kProxyType, "st.Layer", nullptr);
    tolua_beginmodule(L, "SBProxy");
    tolua_function(L, "create", proxyCreate);
    tolua_function(L, "createSBReader", proxyCreateReader);
    tolua_function(L, "readSBFromFile", proxyReadFile);
    tolua_function(L, "getNodeTypeName", proxyNodeTypeName);
    tolua_function(L, "setCallback", proxySetCallback);
    tolua_function(L, "removeCache", proxyRemoveCache);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Maps the C++ type to its script name for lookups that start from an object.
    g_luaType[typeid(SBProxy).name()] = kProxyType;
    return 1;
}
