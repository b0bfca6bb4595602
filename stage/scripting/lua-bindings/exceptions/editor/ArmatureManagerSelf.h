#pragma once

// The self of every wrapper of "sted.ArmatureDataManager". A script may keep its value
// across destroyInstance (retained, the userdata outlives the singleton): a wrapper takes
// self only while it is the live singleton, else it returns no results and calls nothing.
// The table includes this header, so this specialisation replaces the general self test.

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

template <>
inline editor::ArmatureDataManager* self<editor::ArmatureDataManager>(lua_State* L, const char* type) {
    editor::ArmatureDataManager* live = editor::ArmatureDataManager::existingInstance();
    return live && selfAddress(L, type) == static_cast<Ref*>(live) ? live : nullptr;
}

}  // namespace stage::lua_words
