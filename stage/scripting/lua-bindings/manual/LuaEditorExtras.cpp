/*
 * Gives scripts the listener setters, bone flag accessors and singleton getters of the armature
 * and timeline classes. An armature movement or frame event goes from the callable stored in the
 * animation to routeArmatureEvent, and from there through the engine's handleEvent as an
 * ARMATURE_EVENT, which finds the script function by the wrapper object. Timeline frames take a
 * shorter path: their callable holds the function itself and runs it on that function's own stack.
 * Wrong argument counts are ignored without an error. The class tables have to exist before
 * register_all_stage_editor_manual runs, because methods are only added to existing tables.
 */
#include "stage/scripting/lua-bindings/manual/LuaEditorExtras.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/editor/timeline/Frame.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/foundation/Vector.h"
#include "stage/scripting/lua-bindings/exceptions/editor/ArmatureManagerSelf.h"
#include "stage/scripting/lua-bindings/manual/LuaArmatureWrapper.h"
#include "stage/scripting/lua-bindings/manual/LuaHeldFunction.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <string>

namespace {

using stage::LuaHeldFunction;
using stage::ScriptHandlerMgr;

const char kArmatureAnimationType[] = "sted.ArmatureAnimation";

// Routes one armature record to the wrapper's function. The wrapper is held through the
// call: a listener that replaces itself destroys the callable (and its hold) mid-call.
void routeArmatureEvent(LuaArmatureWrapper* wrapper, int eventType, void* eventData) {
    // With no running engine the event is dropped. The two records built below live in this call's
    // frame, which is enough because handleEvent runs the script function before it returns.
    stage::LuaEngine* engine = stage::luaRunningEngine();
    if (!engine) return;
    wrapper->retain();
    stage::ArmatureEventData record{eventType, eventData};
    stage::BasicScriptData data(wrapper, &record);
    engine->handleEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
    wrapper->release();
}

// The function at 2 held by a new wrapper, in the vector the callable copies; empty when
// argument 2 is no function.
stage::Vector<LuaArmatureWrapper*> wrapperOfFunction(lua_State* L) {
    stage::Vector<LuaArmatureWrapper*> held;
    // A handler of 0 stands for "no function" and yields the empty vector, which the caller turns
    // into an empty listener.
    const int handler = stage::luaTakeFunction(L, 2);
    if (!handler) return held;
    // If no wrapper could be made, nothing owns the reference just taken, so it is given back by
    // id; otherwise the script function would stay registered with no one left to release it.
    if (LuaArmatureWrapper* wrapper = LuaArmatureWrapper::createWithHandler(handler))
        held.pushBack(wrapper);
    else
        toluafix_remove_function_by_refid(L, handler);
    return held;
}

// Hands the function at 2 to the animation through set, wrapped by make; no function
// hands no callable, so the animation does not even queue its events.
template <class Listener, class Make>
int setAnimationListener(lua_State* L, const char* method, void (editor::ArmatureAnimation::*set)(Listener),
                         Make make) {
    auto* self = stage::luaMethodSelf<editor::ArmatureAnimation>(L, kArmatureAnimationType, method);
    // The count includes the receiver at index 1, so 2 means exactly one argument. Any other count
    // leaves the current listener in place.
    if (lua_gettop(L) != 2) return 0;
    // Passing nil, or anything else that is no function, still reaches the setter below, with an
    // empty Listener that replaces the previous one.
    stage::Vector<LuaArmatureWrapper*> held = wrapperOfFunction(L);
    (self->*set)(held.empty() ? Listener() : Listener(make(held)));
    return 0;
}

int animationSetMovementEventCallFunc(lua_State* L) {
    using Listener = editor::ArmatureAnimation::MovementListener;
    return setAnimationListener<Listener>(
        L, "setMovementEventCallFunc", &editor::ArmatureAnimation::setMovementEventCallFunc,
        [](const stage::Vector<LuaArmatureWrapper*>& held) {
            // The lambda captures the vector by value, so every copy of the callable has its own
            // hold on the wrapper. Index 0 exists because make is called only for a vector that is
            // not empty.
            return [held](editor::Armature* armature, editor::MovementEventType type, const std::string& movementID) {
                stage::ArmatureMovementEventData movement{armature, static_cast<int>(type), movementID};
                routeArmatureEvent(held.at(0), stage::ArmatureEventData::MOVEMENT_EVENT, &movement);
            };
        });
}

int animationSetFrameEventCallFunc(lua_State* L) {
    using Listener = editor::ArmatureAnimation::FrameListener;
    return setAnimationListener<Listener>(
        L, "setFrameEventCallFunc", &editor::ArmatureAnimation::setFrameEventCallFunc,
        [](const stage::Vector<LuaArmatureWrapper*>& held) {
            // Same holding scheme as for movements; FRAME_EVENT tells the engine to read the
            // record as an ArmatureFrameEventData, so the tag and the struct must change together.
            return [held](editor::Bone* bone, const std::string& name, int originFrameIndex, int currentFrameIndex) {
                stage::ArmatureFrameEventData frame{bone, name, originFrameIndex, currentFrameIndex};
                routeArmatureEvent(held.at(0), stage::ArmatureEventData::FRAME_EVENT, &frame);
            };
        });
}

// A path argument: a text or a number as its text, anything else an empty path.
std::string pathArgument(lua_State* L, int lo) {
    // The type is tested before the conversion so that nil, tables and booleans give an empty path
    // rather than a null text pointer.
    const int type = lua_type(L, lo);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::string();
    size_t length = 0;
    // lua_tolstring turns a number into a string in its stack slot, so 12 becomes "12" there too.
    // The length is passed on, which keeps text with embedded zero bytes whole.
    const char* text = lua_tolstring(L, lo, &length);
    return std::string(text, length);
}

// Accepts two forms, counted with the receiver: 3 values are the config path and a function, 5 are
// image, plist, config and a function. Progress is delivered to the wrapper created here, not to
// the function directly.
int managerAddArmatureFileInfoAsync(lua_State* L) {
    // A manager value kept across destroyInstance is no longer the singleton: nothing.
    const char* type = "sted.ArmatureDataManager";
    auto* self = stage::lua_words::self<editor::ArmatureDataManager>(L, type);
    // A null self alone is no error: only when selfAddress finds nothing either is the receiver
    // reported as invalid.
    if (!self && !stage::lua_words::selfAddress(L, type)) stage::luaInvalidSelfError(L, "addArmatureFileInfoAsync");
    if (!self) return 0;
    const int count = lua_gettop(L);
    if (count != 3 && count != 5) return 0;
    // Everything is read first: a file loaded before calls the function inside this call.
    std::string image, plist, config;
    if (count == 5) {
        image = pathArgument(L, 2);
        plist = pathArgument(L, 3);
    }
    // The config path is the last value before the function: index 4 of 5, or index 2 of 3.
    config = pathArgument(L, count == 5 ? 4 : 2);
    // The function comes last in both forms, so its index equals the count. Without a wrapper the
    // call ends before any loading is requested.
    LuaArmatureWrapper* wrapper = LuaArmatureWrapper::createWithHandler(stage::luaTakeFunction(L, count));
    if (!wrapper) return 0;
    const auto selector = STAGE_SCHEDULE_SELECTOR(LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
    if (count == 5)
        self->addArmatureFileInfoAsync(image, plist, config, wrapper, selector);
    else
        self->addArmatureFileInfoAsync(config, wrapper, selector);
    return 0;
}

int boneSetIgnoreMovementBoneData(lua_State* L) {
    auto* self = stage::luaMethodSelf<editor::Bone>(L, "sted.Bone", "setIgnoreMovementBoneData");
    if (lua_gettop(L) != 2) return 0;
    // Lua truth applies: nil and false clear the flag, while every other value sets it, the number
    // 0 and the empty string included.
    self->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int boneGetIgnoreMovementBoneData(lua_State* L) {
    auto* self = stage::luaMethodSelf<editor::Bone>(L, "sted.Bone", "getIgnoreMovementBoneData");
    if (lua_gettop(L) != 1) return 0;
    lua_pushboolean(L, self->getIgnoreMovementBoneData());
    return 1;
}

// A singleton that is no engine object: pushed plainly, never released from scripts.
template <class T>
int pushSingleton(lua_State* L, const char* type) {
    stage::luaClassSelf(L, type, "getInstance");
    // Only the class itself may be on the stack, as in a call with a colon and no arguments;
    // otherwise nothing is returned.
    if (lua_gettop(L) != 1) return 0;
    tolua_pushusertype(L, T::getInstance(), type);
    return 1;
}

int timelineCacheGetInstance(lua_State* L) {
    return pushSingleton<editor::timeline::ActionTimelineCache>(L, "sted.ActionTimelineCache");
}

int nodeReaderGetInstance(lua_State* L) {
    return pushSingleton<editor::timeline::NodeReader>(L, "sted.NodeReader");
}

int timelineSetFrameEventCallFunc(lua_State* L) {
    auto* self = stage::luaMethodSelf<editor::timeline::ActionTimeline>(L, "sted.ActionTimeline",
                                                                        "setFrameEventCallFunc");
    if (lua_gettop(L) != 2) return 0;
    // Copies of the callable share this one hold through the shared_ptr, so copying the listener
    // takes no further reference to the script function.
    std::shared_ptr<LuaHeldFunction> held = LuaHeldFunction::take(L, 2);
    self->setFrameEventCallFunc([held](editor::timeline::Frame* frame) {
        // Copied out first: a listener that replaces itself finishes its call.
        std::shared_ptr<LuaHeldFunction> keep = held;
        // The stack is asked for at each frame rather than captured, and a null one means there is
        // nowhere left to run the function.
        stage::LuaStack* stack = keep->stack();
        if (!stack) return;
        stage::luaPushEngineObject(stack->getLuaState(), frame, getLuaTypeName(frame, "sted.Frame"));
        stack->executeFunctionByHandler(keep->id(), 1);
    });
    return 0;
}

}  // namespace

int register_all_stage_editor_manual(lua_State* L) {
    if (!L) return 0;
    // Each array ends with a null pair, which marks the end of the list; a new method goes before
    // it.
    const luaL_Reg animation[] = {{"setMovementEventCallFunc", animationSetMovementEventCallFunc},
                                  {"setFrameEventCallFunc", animationSetFrameEventCallFunc},
                                  {nullptr, nullptr}};
    const luaL_Reg manager[] = {{"addArmatureFileInfoAsync", managerAddArmatureFileInfoAsync}, {nullptr, nullptr}};
    const luaL_Reg bone[] = {{"setIgnoreMovementBoneData", boneSetIgnoreMovementBoneData},
                             {"getIgnoreMovementBoneData", boneGetIgnoreMovementBoneData},
                             {nullptr, nullptr}};
    const luaL_Reg cache[] = {{"getInstance", timelineCacheGetInstance}, {nullptr, nullptr}};
    const luaL_Reg reader[] = {{"getInstance", nodeReaderGetInstance}, {nullptr, nullptr}};
    const luaL_Reg timeline[] = {{"setFrameEventCallFunc", timelineSetFrameEventCallFunc}, {nullptr, nullptr}};
    stage::luaAddMethods(L, kArmatureAnimationType, animation);
    stage::luaAddMethods(L, "sted.ArmatureDataManager", manager);
    stage::luaAddMethods(L, "sted.Bone", bone);
    // The timeline classes may be absent: each row attaches only to a table that exists.
    stage::luaAddMethods(L, "sted.ActionTimelineCache", cache);
    stage::luaAddMethods(L, "sted.NodeReader", reader);
    stage::luaAddMethods(L, "sted.ActionTimeline", timeline);
    return 0;
}
