#pragma once

// The self of every wrapper of "st.SimpleAudioEngine". The audio facade is no
// reference-counted object: a userdata a script keeps across destroyInstance still holds
// the deleted engine's address, so a wrapper takes self only while that address is the
// live facade, else it returns no results and calls nothing. The table includes this
// header, so this specialisation replaces the general self test.

#include "stage/audio/SimpleAudioEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace stage::lua_words {

template <>
inline sound::SimpleAudioEngine* self<sound::SimpleAudioEngine>(lua_State* L, const char* type) {
    sound::SimpleAudioEngine* live = sound::SimpleAudioEngine::existingInstance();
    return live && selfAddress(L, type) == live ? live : nullptr;
}

}  // namespace stage::lua_words
