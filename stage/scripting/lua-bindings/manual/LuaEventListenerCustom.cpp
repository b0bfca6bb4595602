/*
 * Forwards each custom event to the Lua engine unwrapped, as the record's value, with the listener
 * as the key to its script function.
 */
#include "stage/scripting/lua-bindings/manual/LuaEventListenerCustom.h"

#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <new>

namespace stage {

LuaEventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName) {
    auto* listener = new (std::nothrow) LuaEventListenerCustom();
    if (!listener) return nullptr;
    auto callback = [listener](EventCustom* event) {
        if (LuaEngine* engine = LuaEngine::_defaultEngine) {
            BasicScriptData data(listener, event);
            engine->handleEvent(ScriptHandlerMgr::HandlerType::LISTENER_CUSTOM, &data);
        }
    };
    if (!listener->init(eventName, callback)) {
        // Until autorelease nothing else owns the listener, so a failed init has to delete it
        // here.
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

}  // namespace stage
