#pragma once

// The self of every wrapper of the UI readers' two reference-counted singletons, the GUI
// reader and the UI action manager. A script may keep such a value across destroyInstance
// (retained, the userdata outlives the singleton): a wrapper takes self only while it is
// the live singleton, else it returns no results and calls nothing. The tables include
// this header, so these specialisations replace the general self test.

#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/GUIReader.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

template <class T>
T* liveSingletonSelf(lua_State* L, const char* type) {
    T* live = T::existingInstance();
    return live && selfAddress(L, type) == static_cast<Ref*>(live) ? live : nullptr;
}

template <>
inline editor::GUIReader* self<editor::GUIReader>(lua_State* L, const char* type) {
    return liveSingletonSelf<editor::GUIReader>(L, type);
}

template <>
inline editor::ActionManagerEx* self<editor::ActionManagerEx>(lua_State* L, const char* type) {
    return liveSingletonSelf<editor::ActionManagerEx>(L, type);
}

}  // namespace stage::lua_words
