#pragma once

// The self of every wrapper of "st.FileUtils" and "st.UserDefault". The two stores are no
// reference-counted objects, so a userdata a script keeps across destroyInstance still
// holds the old address: a wrapper takes self only while that address is the live
// shared instance, else it returns no results and calls nothing. Their tables include
// this header, so these specialisations replace the general self test.

#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

template <>
inline FileUtils* self<FileUtils>(lua_State* L, const char* type) {
    FileUtils* live = FileUtils::existingInstance();
    return live && selfAddress(L, type) == live ? live : nullptr;
}

template <>
inline UserDefault* self<UserDefault>(lua_State* L, const char* type) {
    UserDefault* live = UserDefault::existingInstance();
    return live && selfAddress(L, type) == live ? live : nullptr;
}

}  // namespace stage::lua_words
