#pragma once

// Self and object pushes of the hand-written wrappers of module "st".

#include "stage/foundation/Ref.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"

extern "C" {
#include <lua.h>
}

#include <tolua++.h>

namespace stage {

// Argument 1 as a live engine object of the script type (or a type derived from it);
// null for any other value and for an object whose engine side is gone.
template <class T>
T* luaLiveSelf(lua_State* L, const char* type) {
    tolua_Error err;
    if (!lua_isuserdata(L, 1) || !tolua_isusertype(L, 1, type, 0, &err)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, 1, nullptr));
}

// Pushes a reference-counted object under its most derived registered script type (type
// when none is registered), or nil for null.
template <class T>
void luaPushObject(lua_State* L, T* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_pushusertype_stobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
}

}  // namespace stage
